#include "shell/app/UntPrincipal.h"

#include "common/UFerramentas.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Environment.h"
#include "platform/core/Exception.h"
#include "platform/core/Paths.h"
#include "platform/report/designer/DesignerInstall.h"
#include "platform/ui/Command.h"
#include "platform/ui/Translations.h"
#include "platform/ui/UserInteraction.h"
#include "scriptfuncs/UntFuncoesRelatorio.h"
#include "shell/UVariaveis.h"
#include "shell/app/UntDespacho.h"

#include <QApplication>
#include <QDir>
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

bool Vazio(const QString& valor) { return AparaTexto(valor).isEmpty(); }

[[noreturn]] void Falhar(const char* mensagem)
{
    platform::ui::current().plainMessage(QString::fromUtf8(mensagem));
    FinalizarAplicacao();
}

// A file named on the command line: relative names are looked up in the program folder;
// the stored name is upper-cased, so the lookup ignores the letters' case.
bool ArquivoExiste(const QString& nome)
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
        if (!ArquivoExiste(ArquivoSQL))
            Falhar(kMsgArquivoSQL);
    } else if (ModoExecucao == QLatin1String("ID")) {
        ArquivoSQL = MaiusculasAscii(Parametro(p, 5));
        NomeTela = MaiusculasAscii(Parametro(p, 6));
        CampoChave = MaiusculasAscii(Parametro(p, 7));
        TipoImpressao = MaiusculasAscii(Parametro(p, 8));
        CaminhoPDF = MaiusculasAscii(Parametro(p, 9));
        ExecutarPrograma = MaiusculasAscii(Parametro(p, 10));
        CaminhoPrograma = MaiusculasAscii(Parametro(p, 11));
        if (Vazio(ArquivoSQL) || Vazio(NomeTela))
            Falhar(kMsgParametros);
        if (!ArquivoExiste(ArquivoSQL))
            Falhar(kMsgArquivoSQL);
        if (Vazio(TipoImpressao))
            Falhar(kMsgTipoImpressao);
        if (TipoImpressao == QLatin1String("2") && Vazio(CaminhoPDF))
            Falhar(kMsgCaminhoPDF);
        if (ExecutarPrograma == QLatin1String("S")) {
            if (Vazio(CaminhoPrograma))
                Falhar(kMsgPrograma);
            if (!ArquivoExiste(CaminhoPrograma))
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

int ExecutarAplicacao(int argc, char* argv[])
{
    RegistrarFuncoesRelatorio();
    platform::report::installDesigner();
    const QByteArray ambiente = qgetenv("LC_ALL").isEmpty()
                                    ? (qgetenv("LC_MESSAGES").isEmpty() ? qgetenv("LANG") : qgetenv("LC_MESSAGES"))
                                    : qgetenv("LC_ALL");
    if (ambiente.isEmpty() || ambiente == "C" || ambiente == "POSIX" || ambiente.startsWith("C."))
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    QApplication app(argc, argv);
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
