/*
 * Gathers the steps that the report commands share. The MotorRelatorio wrappers all act on the
 * data module's single report component, reached through R. The file also holds the working-copy
 * write, the write-back question and the save and open dialogs. FiltroCampoChave turns a row's key
 * column into filter text, using NomeNoFiltro and Aspas to quote names and constants. TFiltroChave
 * sets that filter on a dataset, and puts the old filter and row back when it is undone or
 * destroyed. LerArquivoConsulta, TextoConsulta and AbrirDadosRelatorio read the screen's SQL file,
 * join its lines and run the query into CDDadosRelatorios, in that order.
 */
#include "reports/URelatorioComandos.h"

#include "common/UCatalogo.h"
#include "common/UFerramentas.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/UserInteraction.h"
#include "platform/core/Environment.h"
#include "platform/core/Paths.h"
#include "platform/core/TextDecoding.h"
#include "common/UPermissoes.h"
#include "common/URelatorioLayout.h"
#include "shell/UVariaveis.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

// Every MotorRelatorio step goes through this one component, so the loaded template, the prepared
// report and the file name are state shared by all of those calls.
platform::report::Report& R()
{
    return *ModuloDados().frxReport1;
}

// A column name as the filter language reads it: bare when it is a plain name, else in brackets.
QString NomeNoFiltro(const QString& nome)
{
    // A name is plain when it starts with a letter or underscore and holds only letters, digits
    // and underscores. "CLI_ID" stays bare, while "2VIA", "NOME CLI" and the empty name come back
    // as "[2VIA]", "[NOME CLI]" and "[]".
    bool simples = !nome.isEmpty() && (nome.at(0).isLetter() || nome.at(0) == u'_');
    for (const QChar c : nome)
        simples = simples && (c.isLetterOrNumber() || c == u'_');
    return simples ? nome : QStringLiteral("[") + nome + QStringLiteral("]");
}

QString Aspas(const QString& texto)
{
    QString t = texto;
    // Single quotes inside are doubled before the text is wrapped, so D'AGUA becomes 'D''AGUA'.
    t.replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

} // namespace

bool EmEdicaoOuInclusao(const platform::ClientDataSet& cd)
{
    return cd.state() == platform::DataSetState::Edit || cd.state() == platform::DataSetState::Insert;
}

namespace MotorRelatorio {

// A template that cannot be loaded ends the whole command: nothing is designed or output after it.
void Carregar(const QString& arquivo)
{
    // The command ends only when loading fails and the component also has an error text; a failed
    // load with no error text lets the command go on.
    if (!R().loadFromFile(arquivo) && !R().lastError().isEmpty()) {
        Aguarde(QString(), false);
        throw platform::SilentAbort();
    }
}
void Limpar() { R().clear(); }
QString NomeArquivo() { return R().fileName(); }
void DefinirNomeArquivo(const QString& arquivo) { R().setFileName(arquivo); }
bool Preparar() { return R().prepare(); }
void Visualizar() { R().showPreparedReport(); }
bool Imprimir() { return R().print(); }
void Projetar() { R().design(); }

void PastasDesigner(const QString& pasta)
{
    // Without a designer settings object, the folders are left as they are.
    if (ModuloDados().Designer) {
        ModuloDados().Designer->openFolder = pasta;
        ModuloDados().Designer->saveFolder = pasta;
        R().setDesignerSettings(ModuloDados().Designer);
    }
}

void ExportarPDF(const QString& arquivo, bool comprimir)
{
    platform::report::PdfExport& pdf = *ModuloDados().frxPDFExport1;
    pdf.embedFonts = true;
    pdf.compressed = comprimir;
    pdf.fileName = arquivo;
    pdf.showDialog = true;
    pdf.showProgress = true;
    R().exportTo(pdf);
}

void ConfigurarEmail() { ModuloDados().ConfigurarEmail(); }

void DefinirApelidosCampos()
{
    platform::ClientDataSet* dados = ModuloDados().CDDadosRelatorios;
    // Nothing is set when the dataset is missing or closed, or when there is no data source to
    // receive the aliases.
    if (!dados || !dados->active() || !ModuloDados().DSDadosRelatorio)
        return;
    QStringList apelidos;
    // Each column becomes an alias of itself, so a column CLI_NOME gives the line
    // "CLI_NOME=CLI_NOME".
    for (const QString& nome : dados->fieldNames())
        apelidos << nome + u'=' + nome;
    ModuloDados().DSDadosRelatorio->setFieldAliases(apelidos);
}

} // namespace MotorRelatorio

void GravarCopiaTrabalho(const QByteArray& conteudo, const QString& caminho)
{
    try {
        GravarConteudoArquivo(conteudo, caminho, false);
    } catch (const platform::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        MsgAviso(MensagemErroGravacao(caminho, platform::errorText(e)), true);
    }
    // The file is also checked after the write, so a write that raised nothing but left no file is
    // still refused.
    if (!QFileInfo(caminho).isFile())
        MsgAviso(QString::fromUtf8("Arquivo do relatório não existe!"), true);
}

QString AlvoGravacao(const QString& trabalho, const QString& salvo)
{
    // The file read is the one named (a file the user chose is read under the name chosen);
    // the comparison and the stored name go by the upper-cased names.
    QString alvo = trabalho.isEmpty() ? salvo : trabalho;
    // With trabalho empty, the target is salvo and no question is asked. With trabalho "NOVO.fr3"
    // and salvo "VENDAS.FR3", the upper-cased names differ and the user is asked: yes makes salvo
    // the target, no keeps the working file.
    if (NomeArquivoMaiusculo(alvo) != NomeArquivoMaiusculo(salvo)) {
        Aguarde(QString(), false);
        if (Confirmacao(QString::fromUtf8("Foi criado um novo relatório. Deseja substituir o relatório existente [") +
                        MaiusculasAscii(ParteNomeArquivo(trabalho)) + QStringLiteral("] por este [") +
                        MaiusculasAscii(ParteNomeArquivo(salvo)) + QStringLiteral("] ?")))
            alvo = salvo;
    }
    return alvo;
}

QString EscolherArquivoPDF()
{
    platform::ui::FileRequest pedido;
    pedido.title = QStringLiteral("Gerar PDF");
    pedido.folder = CaminhoSistema;
    pedido.fileName = CaminhoSistema + QStringLiteral("Relatorio.PDF");
    pedido.filters = {QStringLiteral("PDF (*.pdf)")};
    pedido.confirmOverwrite = false;
    Aguarde(QString(), false);
    const QString escolhido = platform::ui::current().saveFileName(pedido);
    // An empty answer means the dialog was cancelled and goes back as is; a name of only spaces is
    // refused.
    if (escolhido.isEmpty())
        return QString();
    if (AparaTexto(escolhido).isEmpty())
        MsgAviso(QString::fromUtf8("Informe o nome do relatório!"), true);
    return NomeEscolhidoComExtensao(escolhido, QStringLiteral(".PDF"));
}

QString EscolherArquivoExtrair(const QString& proposto)
{
    platform::ui::FileRequest pedido;
    pedido.title = QString::fromUtf8("Extrair Relatório");
    pedido.fileName = proposto;
    pedido.filters = {QStringLiteral("Fr3 (*.fr3)")};
    pedido.confirmOverwrite = false;
    Aguarde(QString(), false);
    return platform::ui::current().saveFileName(pedido);
}

QString EscolherArquivoCaminho()
{
    platform::ui::FileRequest pedido;
    pedido.title = QString::fromUtf8("Caminho Relatório");
    pedido.filters = {QStringLiteral("Fr3 (*.fr3)")};
    pedido.mustExist = false; // a name without ".FR3" is completed and looked up by the caller
    return platform::ui::current().openFileName(pedido);
}

QString FiltroCampoChave(const platform::Field& valor)
{
    const QString nome = NomeNoFiltro(valor.fieldName());
    if (valor.isNull())
        return nome + QStringLiteral(" IS NULL");
    QString constante;
    switch (valor.dataType()) {
    case platform::DataType::Integer:
        constante = QString::number(valor.asLargeInt());
        break;
    case platform::DataType::Float:
        // The shortest text that reads back as the same number, without an exponent.
        constante = QString::number(valor.asFloat(), 'f', QLocale::FloatingPointShortest);
        break;
    case platform::DataType::BCD:
        // The exact decimal, with the point whatever the locale.
        constante = valor.asString().replace(QLocale().decimalPoint(), QLatin1String("."));
        break;
    case platform::DataType::Boolean:
        // Booleans go as the quoted words 'TRUE' or 'FALSE'.
        constante = Aspas(valor.asBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        break;
    case platform::DataType::Date:
        constante = Aspas(valor.value().toDate().toString(Qt::ISODate));
        break;
    case platform::DataType::Time:
        // A time is written as a date and time on the fixed date 1899-12-30, for example
        // '1899-12-30 14:05:00.000'.
        constante = Aspas(QStringLiteral("1899-12-30 ") + valor.value().toTime().toString(QStringLiteral("HH:mm:ss.zzz")));
        break;
    case platform::DataType::DateTime:
        constante = Aspas(valor.asDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        break;
    default:
        // Any other type goes as its text, quoted, with inner quotes doubled.
        constante = Aspas(valor.asString());
        break;
    }
    return nome + QStringLiteral(" = ") + constante;
}

void TFiltroChave::Aplicar(platform::ClientDataSet& dados, const QString& filtrar, const QString& campo)
{
    // Any filter left from an earlier Aplicar is undone first, so filters never stack and the
    // remembered filter is the dataset's own.
    Desfazer();
    if (!dados.active() || filtrar != QLatin1String("S") || dados.isEmpty())
        return;
    // The key value is taken from the first row, and that row is also the position remembered for
    // Desfazer.
    dados.first();
    GuardarPosicao(&dados);
    // The filter text is built before any member is set, so when building it raises, nothing is
    // left for Desfazer to undo.
    const QString filtro = FiltroCampoChave(*dados.fieldByName(campo));
    m_anterior = dados.filter();
    m_dados = &dados;
    dados.setFilter(filtro);
    dados.setFiltered(true);
}

void TFiltroChave::Desfazer()
{
    // m_dados is cleared before anything else, so a second call does nothing, such as the
    // destructor's call after an explicit one.
    platform::ClientDataSet* dados = m_dados;
    m_dados = nullptr;
    if (!dados)
        return;
    // Errors are swallowed because this also runs from the destructor, where an escaping exception
    // would call std::terminate. A closed dataset is left as it is.
    try {
        if (!dados->active())
            return;
        dados->setFilter(m_anterior);
        // Filtering is turned back on only when there was a previous filter; an empty m_anterior
        // leaves the dataset unfiltered.
        dados->setFiltered(!m_anterior.isEmpty());
        RestaurarPosicao(dados);
    } catch (...) {
    }
}

bool LerArquivoConsulta(QStringList& linhas)
{
    linhas.clear();
    // A blank ArquivoSQL means the screen has no query file, the same result as a file that does
    // not exist.
    if (AparaTexto(ArquivoSQL).isEmpty())
        return false;
    const QString caminho = platform::resolveCaseInsensitive(
        QDir::isAbsolutePath(ArquivoSQL) ? ArquivoSQL : platform::programFolder() + ArquivoSQL);
    if (!platform::fileExistsCaseInsensitive(caminho))
        return false;
    QString texto, erro;
    // A read failure is raised with the reader's own error text, not reported as a missing file.
    if (!platform::readTextFile(caminho, &texto, &erro))
        throw platform::Exception(erro);
    linhas = DividirLinhasPermissao(texto);
    return true;
}

QString TextoConsulta(const QStringList& linhas)
{
    QString sql;
    // For example, {"SELECT *", "FROM T"} gives "SELECT *\r\nFROM T\r\n", and no lines give the
    // empty string.
    for (const QString& l : linhas)
        sql += l + QStringLiteral("\r\n");
    return sql;
}

void AbrirDadosRelatorio(const QStringList& linhas, const std::function<void(const QString&)>& recusar)
{
    platform::ClientDataSet& dados = *ModuloDados().CDDadosRelatorios;
    try {
        AbrirConsulta(dados, TextoConsulta(linhas));
    } catch (const platform::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // The dataset is closed so it is not left open on a failed query; the caller then decides
        // how to refuse.
        dados.close();
        recusar(platform::errorText(e));
    }
}

QString ConsultaRelatoriosTela()
{
    // NomeTela is upper-cased before quoting, so a screen id "clientes" matches CONFR_TELA
    // 'CLIENTES'.
    return QStringLiteral("SELECT *   FROM CONFIG_REL  WHERE CONFR_TELA = ") + TextoSQL(MaiusculasAscii(NomeTela)) +
           QStringLiteral(" ORDER BY CONFR_NOME_RELATORIO ");
}
