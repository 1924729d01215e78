// syserr.cpp -- the table of the common errno reasons in Portuguese, strerror for the rest.
// The program runs in the C locale, where strerror speaks English.
#include "syserr.h"

#include <cerrno>
#include <cstring>

namespace {

struct reason {
    int err;
    const char *text;
};

constexpr reason reasons[] = {
    {ENOENT, "arquivo ou pasta inexistente"},
    {EACCES, "permissão negada"},
    {EPERM, "operação não permitida"},
    {EISDIR, "é uma pasta"},
    {ENOTDIR, "uma parte do caminho não é uma pasta"},
    {ENAMETOOLONG, "nome de arquivo longo demais"},
    {ELOOP, "links simbólicos demais no caminho"},
    {EMFILE, "arquivos abertos demais neste processo"},
    {ENFILE, "arquivos abertos demais no sistema"},
    {ENOMEM, "memória insuficiente"},
    {EIO, "erro de entrada e saída"},
    {ENOSPC, "não há espaço livre no dispositivo"},
    {EDQUOT, "a cota de disco acabou"},
    {EROFS, "sistema de arquivos somente para leitura"},
    {EFBIG, "arquivo grande demais"},
    {ENXIO, "dispositivo ou endereço inexistente"},
    {ENODEV, "dispositivo inexistente"},
    {EBUSY, "dispositivo ou recurso ocupado"},
    {ETXTBSY, "arquivo de programa em uso"},
    {EEXIST, "o arquivo já existe"},
    {EINVAL, "argumento inválido"},
    {EBADF, "descritor de arquivo inválido"},
    {EXDEV, "ligação entre sistemas de arquivos diferentes"},
    {EOPNOTSUPP, "operação não suportada"},
    {ENOSYS, "função não implementada"},
    {ENOLCK, "não há travas disponíveis"},
    {ESTALE, "referência a arquivo de rede desatualizada"},
    {EPIPE, "a outra ponta do pipe foi fechada"},
};

} // namespace

std::string system_reason(int err) {
    for (const reason &r : reasons)
        if (r.err == err) return r.text;
    return std::strerror(err);
}
