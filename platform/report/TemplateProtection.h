#pragma once
#include "platform/core/Exception.h"

#include <QByteArray>
#include <QString>

// How a template file may be stored besides plain XML: gzip-compressed, and encrypted
// with a password (AES-256-GCM, key derived with PBKDF2-HMAC-SHA256). A file is first
// compressed, then encrypted. See FORMAT.md, "Stored forms".
namespace platform::report {

// --- gzip ---
bool isGzip(const QByteArray& bytes);
QByteArray gzipCompress(const QByteArray& bytes);
// Throws platform::Exception when the data is not valid gzip, GzipTooLarge when it would grow
// past `limit` bytes.
class GzipTooLarge : public Exception {
public:
    GzipTooLarge();
};
QByteArray gzipDecompress(const QByteArray& bytes, qsizetype limit);

// --- encryption ---
bool isEncryptedTemplate(const QByteArray& bytes);
// Key derivation rounds written into new files. Files with other counts are read up to
// maxTemplateKeyRounds (older files have 200,000); more would only make a wrong try slow.
constexpr quint32 templateKeyRounds = 600000;
constexpr quint32 maxTemplateKeyRounds = 1000000;
QByteArray encryptTemplateBytes(const QByteArray& plain, const QString& password,
                                quint32 rounds = templateKeyRounds);
// Throws platform::Exception when the bytes cannot be an encrypted template (before any
// password is asked for).
void checkEncryptedTemplate(const QByteArray& bytes);
// The plain bytes; `ok` false when the password is wrong or the file was changed.
// Throws platform::Exception when the bytes are not an encrypted template at all.
QByteArray decryptTemplateBytes(const QByteArray& bytes, const QString& password, bool* ok);

} // namespace platform::report
