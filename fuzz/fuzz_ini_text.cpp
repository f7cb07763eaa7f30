// Text from other programs: the decoder (byte-order marks, UTF-8 or Windows-1252), the
// Windows-1252 round trip, and the INI files read and written through it (the date-pair
// file of the report functions, the installation settings).
#include "FuzzSupport.h"

#include "platform/core/Exception.h"
#include "platform/core/TextDecoding.h"
#include "platform/script/Formatting.h"
#include "scriptfuncs/UntFuncoesRelatorio.h"
#include "shell/UVariaveis.h"

#include <QDir>
#include <QFile>

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fuzzsupport::fail("cannot write", path);
    f.write(content);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt();
    const QByteArray in = fuzzsupport::bytes(data, size);

    const QString decoded = platform::decodeText(in);
    const QString latin = platform::fromWindows1252(in);
    if (latin.size() != in.size())
        fuzzsupport::fail("one character per Windows-1252 byte");
    const QByteArray back = platform::toWindows1252(latin);
    if (back.size() != in.size())
        fuzzsupport::fail("Windows-1252 round trip changes the length");
    if (platform::toWindows1252(decoded).size() != decoded.size())
        fuzzsupport::fail("one byte per character in Windows-1252");

    // The date-pair file: read a section, write one and read it back.
    const QString folder = fuzzsupport::workFolder();
    QDir().mkpath(folder + QStringLiteral("Config"));
    const QString datas = FuncoesRelatorio::ArquivoDatas();
    writeFile(datas, in);
    try {
        FuncoesRelatorio::LerData(QStringLiteral("Vendas"));
        const QString section = decoded.left(16).simplified();
        FuncoesRelatorio::LerData(section);
        FuncoesRelatorio::SalvarData(QStringLiteral("Vendas"), 46000.0, 46001.5);
        const QString read = FuncoesRelatorio::LerData(QStringLiteral("vendas"));
        namespace fmt = platform::script::format;
        if (read != fmt::dateTime(46000.0) + QLatin1Char(';') + fmt::dateTime(46001.5))
            fuzzsupport::fail("the saved dates are not read back", read);
    } catch (const platform::Exception&) {
    }

    // The installation settings.
    writeFile(folder + ArquivoConfiguracao, in);
    CodigoAdministrador();
    return 0;
}
