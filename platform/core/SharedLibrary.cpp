/*
 * Opens a library with RTLD_NOW, so unresolved symbols fail at open time, and looks its functions
 * up by name. Either failure raises an Exception that carries dlerror's reason.
 */
#include "platform/core/SharedLibrary.h"

#include "platform/core/Exception.h"

#include <dlfcn.h>

namespace platform {

namespace {

QString loadError(const QString& what)
{
    const char* reason = dlerror();
    return QStringLiteral("Não foi possível carregar %1: %2")
        .arg(what, reason ? QString::fromLocal8Bit(reason) : QStringLiteral("erro desconhecido"));
}

} // namespace

SharedLibrary::SharedLibrary(const char* soname) : m_soname(soname), m_handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle)
        throw Exception(loadError(QStringLiteral("a biblioteca %1").arg(QString::fromUtf8(soname))));
}

void* SharedLibrary::function(const char* name) const
{
    // Clears any pending error so that the message names this lookup's failure.
    dlerror();
    void* address = dlsym(m_handle, name);
    if (!address)
        throw Exception(loadError(QStringLiteral("a função %1 da biblioteca %2")
                                      .arg(QString::fromUtf8(name), QString::fromUtf8(m_soname))));
    return address;
}

} // namespace platform
