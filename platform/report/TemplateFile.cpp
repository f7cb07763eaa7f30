/*
 * Turns stored template bytes into a Template and back again. Reading removes the outer layers in
 * a fixed order: decrypt when the bytes are encrypted, then decompress when what remains is gzip,
 * then parse the XML. TemplateStorage records which layers were found. Writing applies the layers
 * in the reverse order from that storage, so a loaded template is saved the way it was stored.
 * Passwords come from a process-wide provider when one is set, and from the built-in dialog
 * otherwise.
 */
#include "platform/report/TemplateFile.h"
#include "platform/report/TemplateFileXml.h"

#include "platform/core/Exception.h"
#include "platform/report/TemplatePasswordDialog.h"
#include "platform/report/TemplateProtection.h"

#include <QFile>
#include <QSaveFile>

namespace platform::report {

namespace {
// Stored forms: at most this much XML comes out of a compressed template.
constexpr qsizetype kMaxTemplateSize = 64 * 1024 * 1024;
// The number of passwords asked for before loading fails. An empty answer gives up earlier.
constexpr int kPasswordTries = 3;
TemplatePasswordProvider& passwordProvider()
{
    // A function-local static, replaced through setTemplatePasswordProvider and shared by every
    // load.
    static TemplatePasswordProvider provider;
    return provider;
}

QString askPassword(const QString& sourceName, bool retry)
{
    // An empty provider falls through to the built-in dialog.
    if (passwordProvider())
        return passwordProvider()(sourceName, retry);
    return askTemplatePassword(sourceName, retry);
}

// The XML inside the stored form, and how it was stored.
QByteArray unwrapStored(const QByteArray& bytes, const QString& sourceName, TemplateStorage* storage)
{
    QByteArray data = bytes;
    if (isEncryptedTemplate(data)) {
        try {
            // Problems it raises are reported under the file's name before any password is asked
            // for.
            checkEncryptedTemplate(data);
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("Erro ao ler o relatório \"%1\": %2").arg(sourceName, e.message()));
        }
        // Attempts 0, 1 and 2 are allowed: after the third wrong password the loop throws. An
        // empty answer throws at once as a refusal.
        for (int attempt = 0;; ++attempt) {
            QString password = askPassword(sourceName, attempt > 0);
            if (password.isEmpty())
                throw Exception(QStringLiteral("O relatório \"%1\" é protegido por senha.").arg(sourceName));
            bool ok = false;
            QByteArray plain = decryptTemplateBytes(data, password, &ok);
            if (ok) {
                // Kept so that storeTemplate encrypts again with the same password.
                storage->password = password;
                data = plain;
                break;
            }
            password.fill(QChar(0)); // a wrong try is not kept in memory
            if (attempt + 1 >= kPasswordTries)
                throw Exception(
                    QStringLiteral("Senha incorreta para o relatório \"%1\" (ou o arquivo foi alterado).").arg(sourceName));
        }
    }
    // Compression is tested after decryption, so an encrypted file may hold compressed XML.
    // kMaxTemplateSize caps how much XML decompression may produce.
    if (isGzip(data)) {
        storage->compressed = true;
        try {
            data = gzipDecompress(data, kMaxTemplateSize);
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("Erro ao ler o relatório \"%1\": %2").arg(sourceName, e.message()));
        }
    }
    return data;
}
} // namespace

void setTemplatePasswordProvider(TemplatePasswordProvider provider) { passwordProvider() = std::move(provider); }

Template parseTemplate(const QByteArray& bytes, const QString& sourceName)
{
    TemplateStorage storage;
    const QByteArray xml = unwrapStored(bytes, sourceName, &storage);
    // Whitespace-only content counts as empty, which gives a plainer message than the XML reader
    // would.
    if (xml.trimmed().isEmpty())
        throw Exception(QStringLiteral("O arquivo de relatório \"%1\" está vazio.").arg(sourceName));
    Template t = detail::readTemplateXml(xml, sourceName);
    // The storage is not part of the XML, so it is set after parsing.
    t.storage = storage;
    return t;
}

QByteArray storeTemplate(const Template& t)
{
    // Compression is applied before encryption, the reverse of the order in unwrapStored.
    QByteArray bytes = serializeTemplate(t);
    if (t.storage.compressed)
        bytes = gzipCompress(bytes);
    if (!t.storage.password.isEmpty())
        bytes = encryptTemplateBytes(bytes, t.storage.password);
    return bytes;
}

Template loadTemplate(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível abrir o relatório \"%1\": %2").arg(path, f.errorString()));
    return parseTemplate(f.readAll(), path);
}

void saveTemplate(const Template& t, const QString& path)
{
    // QSaveFile writes to a temporary file, and commit then puts it in place of the target. A
    // failure before that leaves the previous file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Não foi possível gravar o relatório \"%1\": %2").arg(path, f.errorString()));
    f.write(storeTemplate(t));
    // A write error during write() is reported by commit, so that single check covers both.
    if (!f.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o relatório \"%1\": %2").arg(path, f.errorString()));
}

} // namespace platform::report
