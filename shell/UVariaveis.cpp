/*
 * Keeps the program-wide state as globals: run options, connection and SQL state, a record
 * bookmark and fixed values. The administrator check reads the code from an INI file in the
 * program folder on every call and compares it with CodigoUsuario. LimparVariaveis resets every
 * string global here, the connection state and the bookmark.
 */
#include "shell/UVariaveis.h"

#include "platform/core/Environment.h"
#include "platform/core/Paths.h"

#include <QFileInfo>
#include <QSettings>

QString ModoExecucao;
QString CodigoFilial;
QString CodigoUsuario;
QString ArquivoConexao;
QString ArquivoSQL;
QString NomeTela;
QString CampoChave;
QString TipoImpressao;
QString CaminhoPDF;
QString ExecutarPrograma;
QString CaminhoPrograma;

QString CaminhoSistema;
QString CaminhoRelatorios;
QString InstrucaoSQL;
int EstadoConexao = 0;
platform::Bookmark MarcadorRegistro;

const QString VersaoSistema = QStringLiteral("01.01.006");
const QString MascaraCodigo = QStringLiteral("99.99.99.99");
const QString ArquivoConfiguracao = QStringLiteral("gerador-relatorios.ini");

QString CodigoAdministrador()
{
    const QString path = platform::programFolder() + ArquivoConfiguracao;
    // A missing file yields an empty code, which UsuarioAdministrador treats as no administrator.
    if (!QFileInfo::exists(path))
        return QString();
    QSettings ini(path, QSettings::IniFormat);
    return ini.value(QStringLiteral("Geral/Administrador")).toString();
}

bool UsuarioAdministrador()
{
    const QString admin = CodigoAdministrador();
    // The empty check stops an empty CodigoUsuario from matching a missing or blank entry.
    return !admin.isEmpty() && CodigoUsuario == admin;
}

QString MaiusculasAscii(const QString& text)
{
    return platform::asciiUpper(text);
}

QString AparaTexto(const QString& text)
{
    // Trims any character with code 32 or below from both ends, so "\t ab \n" gives "ab" and an
    // all-blank text gives "".
    int b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 32)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

void LimparVariaveis()
{
    for (QString* s : {&ModoExecucao, &CodigoFilial, &CodigoUsuario, &ArquivoConexao, &ArquivoSQL, &NomeTela,
                       &CampoChave, &TipoImpressao, &CaminhoPDF, &ExecutarPrograma, &CaminhoPrograma,
                       &CaminhoSistema, &CaminhoRelatorios, &InstrucaoSQL})
        s->clear();
    EstadoConexao = 0;
    MarcadorRegistro.clear();
}
