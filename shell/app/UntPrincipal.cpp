#include "shell/app/UntPrincipal.h"

#include "common/UFerramentas.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Environment.h"
#include "platform/core/Exception.h"
#include "platform/core/Paths.h"
#include "platform/core/QtPlugins.h"
#include "platform/report/ReportFonts.h"
#include "platform/report/designer/DesignerInstall.h"
#include "platform/ui/Command.h"
#include "platform/ui/StandardErrorInteraction.h"
#include "platform/ui/Translations.h"
#include "platform/ui/UserInteraction.h"
#include "scriptfuncs/UntFuncoesRelatorio.h"
#include "shell/UVariaveis.h"
#include "shell/app/UntDespacho.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <cstdio>
#include <unistd.h>

namespace {

// Unwinds from the halt routine to IniciarSistema.
struct Finalizacao {};

const char* const kMsgParametros = "É preciso informar os parâmetros de acesso e de configuração do sistema!";
const char* const kMsgArquivoSQL = "É preciso informar o arquivo com a consulta SQL!";
const char* const kMsgTipoImpressao = "É preciso informar o tipo de impressão!";
const char* const kMsgCaminhoPDF = "É preciso informar o caminho do arquivo onde o pdf será salvo!";
const char* const kMsgPrograma = "É preciso informar o caminho do programa que será executado!";

QString Parametro(const QStringList& p, int posicao)
{
    return posicao <= p.size() ? p.at(posicao - 1) : QString();
}

// No display: nobody can see a window nor answer a message (messages go to standard error).
bool SemTela = false;

bool Vazio(const QString& valor) { return AparaTexto(valor).isEmpty(); }

[[noreturn]] void Falhar(const char* mensagem)
{
    platform::ui::current().plainMessage(QString::fromUtf8(mensagem));
    FinalizarAplicacao();
}

// A file named on the command line: relative names are looked up in the program folder;
// the stored name is upper-cased, so the lookup ignores the letters' case.
bool ArquivoInformadoExiste(const QString& nome)
{
    if (Vazio(nome))
        return false;
    const QString caminho = QDir::isAbsolutePath(nome) ? nome : platform::programFolder() + nome;
    return platform::fileExistsCaseInsensitive(caminho);
}

void VerificarParametros(const QStringList& p)
{
    for (int i = 1; i <= 4; ++i)
        if (Vazio(Parametro(p, i)))
            Falhar(kMsgParametros);
    ModoExecucao = MaiusculasAscii(Parametro(p, 1));
    CodigoFilial = MaiusculasAscii(Parametro(p, 2));
    CodigoUsuario = MaiusculasAscii(Parametro(p, 3));
    ArquivoConexao = MaiusculasAscii(Parametro(p, 4));

    if (ModoExecucao == QLatin1String("T")) {
        ArquivoSQL = MaiusculasAscii(Parametro(p, 5));
        NomeTela = MaiusculasAscii(Parametro(p, 6));
        CampoChave = MaiusculasAscii(Parametro(p, 7));
        if (Vazio(ArquivoSQL) || Vazio(NomeTela))
            Falhar(kMsgParametros);
        if (!ArquivoInformadoExiste(ArquivoSQL))
            Falhar(kMsgArquivoSQL);
    } else if (ModoExecucao == QLatin1String("ID")) {
        ArquivoSQL = MaiusculasAscii(Parametro(p, 5));
        NomeTela = MaiusculasAscii(Parametro(p, 6));
        CampoChave = MaiusculasAscii(Parametro(p, 7));
        TipoImpressao = MaiusculasAscii(Parametro(p, 8));
        // As given: the run writes an existing file of that name in any case under its own name,
        // and upper-cases the name of a new one (platform::upperCaseFileName).
        CaminhoPDF = Parametro(p, 9);
        ExecutarPrograma = MaiusculasAscii(Parametro(p, 10));
        CaminhoPrograma = MaiusculasAscii(Parametro(p, 11));
        if (Vazio(ArquivoSQL) || Vazio(NomeTela))
            Falhar(kMsgParametros);
        if (!ArquivoInformadoExiste(ArquivoSQL))
            Falhar(kMsgArquivoSQL);
        if (Vazio(TipoImpressao))
            Falhar(kMsgTipoImpressao);
        if (TipoImpressao == QLatin1String("2") && Vazio(CaminhoPDF))
            Falhar(kMsgCaminhoPDF);
        if (ExecutarPrograma == QLatin1String("S")) {
            if (Vazio(CaminhoPrograma))
                Falhar(kMsgPrograma);
            if (!ArquivoInformadoExiste(CaminhoPrograma))
                Falhar(kMsgPrograma);
        }
    }
}

// Creates the data module and opens its connection; false (after the message) when it fails.
bool Conectar()
{
    try {
        CriarForm(ClienteDMGeradorRelatorios);
        if (!ClienteDMGeradorRelatorios->Conexao->connected())
            ClienteDMGeradorRelatorios->Conexao->open();
        return true;
    } catch (const std::exception& e) {
        const QString texto = QString::fromUtf8("Ocorreu um erro ao conectar com o banco de dados!\nContate o "
                                                "Administrador do Sistema.\n\n") +
                              platform::errorText(e);
        if (ModoExecucao == QLatin1String("ID"))
            RegistrarErroPadrao(texto);
        platform::ui::current().plainMessage(texto);
    }
    return false;
}

void Despachar()
{
    JanelasDosModos& janelas = JanelasModos();
    // Without a display only the printer and PDF outputs can run: a window would wait for nobody.
    if (SemTela && ModoExecucao == QLatin1String("ID") && TipoImpressao == QLatin1String("3")) {
        platform::ui::current().plainMessage(QString::fromUtf8(
            "Não há tela para mostrar a visualização do relatório (DISPLAY e WAYLAND_DISPLAY não definidos)."));
        return;
    }
    if (SemTela && ModoExecucao != QLatin1String("ID")) {
        platform::ui::current().plainMessage(QString::fromUtf8(
            "Não há tela para mostrar a janela do sistema (DISPLAY e WAYLAND_DISPLAY não definidos)."));
        return;
    }
    if (ModoExecucao == QLatin1String("G")) {
        janelas.geradorRelatorios();
    } else if (ModoExecucao == QLatin1String("T")) {
        janelas.configRelatorios();
    } else if (ModoExecucao == QLatin1String("C")) {
        janelas.cuboDecisao();
    } else if (ModoExecucao == QLatin1String("ID")) {
        if (TipoImpressao == QLatin1String("1"))
            janelas.gerarRelatorio(QString::fromUtf8("Gerando relatório para impressora!"));
        else if (TipoImpressao == QLatin1String("2"))
            janelas.gerarRelatorio(QString::fromUtf8("Gerando relatório PDF!"));
        else if (TipoImpressao == QLatin1String("3"))
            janelas.gerarRelatorio(QString::fromUtf8("Gerando relatório para tela!"));
    }
}

} // namespace

void FinalizarAplicacao()
{
    try {
        LiberarForm(ClienteDMGeradorRelatorios);
    } catch (...) {
    }
    throw Finalizacao{};
}

FimInicializacao IniciarSistema(const QStringList& parametros)
{
    try {
        EstadoConexao = 1;
        VerificarParametros(parametros);
        if (!Conectar()) {
            LiberarForm(ClienteDMGeradorRelatorios); // the normal end destroys it with the application
            return FimInicializacao::FimNormal;
        }
        // A window's error that escapes its modal run is shown, and the halt routine still runs.
        platform::ui::runCommand(Despachar);
        FinalizarAplicacao();
    } catch (const Finalizacao&) {
    }
    return FimInicializacao::RotinaFinalizacao;
}

// Qt's plugins: the program's own plugin folder (named by the qt.conf built into the executable),
// or the system's when the installation lacks it; never the program folder.
QStringList PastasPlugins()
{
    const QString propria = QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).canonicalPath();
    if (!propria.isEmpty())
        return {propria};
    return {QStringLiteral(GR_SYSTEM_QT_PLUGIN_DIR)};
}

// An unattended output (mode "ID" to the printer or to a PDF file) finds its fonts through the
// installation's own font configuration, which names the report fonts only: the system's reads
// every configuration file and font installed, which costs such a run more than its report. Window
// modes, the preview and a site that names its own configuration (FONTCONFIG_FILE) keep theirs.
void ConfigurarFontesSaidaAutomatica(int argc, char* argv[])
{
    if (argc < 9 || !qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
        return;
    const QString modo = MaiusculasAscii(AparaTexto(QString::fromLocal8Bit(argv[1])));
    const QString tipo = AparaTexto(QString::fromLocal8Bit(argv[8]));
    if (modo == QLatin1String("ID") && (tipo == QLatin1String("1") || tipo == QLatin1String("2")))
        platform::report::useFontConfiguration(QStringLiteral(GR_FONT_CONFIG));
}

int ExecutarAplicacao(int argc, char* argv[])
{
    const QStringList plugins = PastasPlugins();
    platform::restrictPluginFolders(plugins);
    RegistrarFuncoesRelatorio();
    platform::report::installDesigner();
    const QByteArray ambiente = qgetenv("LC_ALL").isEmpty()
                                    ? (qgetenv("LC_MESSAGES").isEmpty() ? qgetenv("LANG") : qgetenv("LC_MESSAGES"))
                                    : qgetenv("LC_ALL");
    if (ambiente.isEmpty() || ambiente == "C" || ambiente == "POSIX" || ambiente.startsWith("C."))
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    // Without a display the printer and PDF outputs still run, on Qt's offscreen platform.
    SemTela = platform::ui::noDisplay();
    if (SemTela && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ConfigurarFontesSaidaAutomatica(argc, argv);
    QApplication app(argc, argv);
    platform::applyPluginFolders(plugins);
    static platform::ui::StandardErrorInteraction semTela;
    if (SemTela)
        platform::ui::install(&semTela);
    QApplication::setApplicationName(QStringLiteral("gerador-relatorios"));
    // The standard dialogs and buttons speak Portuguese like the rest of the program.
    platform::ui::installStandardTranslations();
    // The title of the plain message boxes. Not the display name: the window system would append
    // that to every window's title.
    platform::ui::setApplicationTitle(QString::fromUtf8("Gerador Relatórios"));
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList parametros = QCoreApplication::arguments();
    parametros.removeFirst();
    if (IniciarSistema(parametros) == FimInicializacao::RotinaFinalizacao) {
        std::fflush(nullptr);
        _exit(0); // at once: windows and the rest are left to the operating system
    }
    return 0;
}
