# square of side 40 about the origin, clockwise
Matrix: 4 by 2
row 0:            -20            -20 
row 1:            -20             20 
row 2:             20             20 
row 3:             20            -20 
