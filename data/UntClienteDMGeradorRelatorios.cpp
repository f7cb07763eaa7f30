/*
 * Builds the report generator's data module: one connection, several query–provider–client-dataset
 * triplets, their data sources, and the hooks that audit inserts and edits. The global pointer is
 * the shared handle to the module, and ModuloDados reaches it or fails. Triplet and NovaConsulta
 * record every object they create in the module's lists. DataModuleCreate then walks those lists
 * to attach reconcile and data-request handlers, so all triplets must exist before it runs, and
 * the destructor frees the lists in reverse. ExecutarSQL and ControlarTransacao drive transactions
 * on the same connection, while DesligarModulo and FecharConsultas disconnect it and close open
 * queries.
 */
#include "data/UntClienteDMGeradorRelatorios.h"

#include "common/UFerramentas.h"
#include "common/UntReconcileError.h"
#include "platform/core/Environment.h"
#include "platform/core/Exception.h"
#include "platform/ui/UserInteraction.h"
#include "shell/UVariaveis.h"

// Null until assigned elsewhere; the destructor clears it only when it still points to the module
// being destroyed.
TClienteDMGeradorRelatorios* ClienteDMGeradorRelatorios = nullptr;

// Callers get a reference instead of a pointer to check, and a platform::Exception when no module
// has been created.
TClienteDMGeradorRelatorios& ModuloDados()
{
    if (!ClienteDMGeradorRelatorios)
        throw platform::Exception(QString::fromUtf8("O módulo de dados não foi criado."));
    return *ClienteDMGeradorRelatorios;
}

namespace {
const int kTempoPadrao = 100; // seconds: connection and command time-outs
// Command time-out passed only to Geral2's query, and it is not affected by the environment
// variables.
const int kTempoPlataforma = 30;

// A time-out in seconds: the environment's value when it names a positive whole number (a test
// or a site that needs a shorter wait), otherwise 100.
int TempoBanco(const char* variavel)
{
    // ok is false when the variable is unset or not an integer, so "45" gives 45, while "0", "-5"
    // or "abc" fall back to 100.
    bool ok = false;
    const int segundos = qEnvironmentVariableIntValue(variavel, &ok);
    return ok && segundos > 0 ? segundos : kTempoPadrao;
}
} // namespace

// A timeout of zero or less means the GR_COMMAND_TIMEOUT value, or 100. Adding the query to
// m_consultas makes the destructor delete it.
platform::Query* TClienteDMGeradorRelatorios::NovaConsulta(const QString& nome, const QString& sql, int timeout)
{
    auto* q = new platform::Query(Conexao, nome);
    q->setSql(sql);
    q->setCommandTimeout(timeout > 0 ? timeout : TempoBanco("GR_COMMAND_TIMEOUT"));
    m_consultas.append(q);
    return q;
}

// Names follow the table tag, so "Geral" yields QryGeral, PGeral and CDGeral. The dataset reads
// through the provider, and the provider reads through the query. Adding the provider and dataset
// to the lists lets DataModuleCreate hook them and the destructor free them.
void TClienteDMGeradorRelatorios::Triplet(const QString& tabela, platform::Query*& qry, platform::Provider*& p,
                                          platform::ClientDataSet*& cd, const QString& sql, int timeout)
{
    qry = NovaConsulta(QStringLiteral("Qry") + tabela, sql, timeout);
    p = new platform::Provider(qry, QStringLiteral("P") + tabela);
    cd = new platform::ClientDataSet(QStringLiteral("CD") + tabela);
    cd->setProvider(p);
    m_provedores.append(p);
    m_conjuntos.append(cd);
}

TClienteDMGeradorRelatorios::TClienteDMGeradorRelatorios(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("ClienteDMGeradorRelatorios"));
    // Created first because NovaConsulta binds every query to it.
    Conexao = new platform::Connection(QStringLiteral("Conexao"));
    Conexao->setConnectionTimeout(TempoBanco("GR_CONNECTION_TIMEOUT"));
    Conexao->setCommandTimeout(TempoBanco("GR_COMMAND_TIMEOUT"));
    Conexao->setIsolationLevel(platform::IsolationLevel::ReadCommitted);
    Conexao->setKeepConnection(false);
    Conexao->onBeforeConnect = [this](platform::Connection& c) { ConexaoBeforeConnect(c); };

    // The starting text filters on a null id. ProviderDataRequest replaces it whole when a data
    // request arrives.
    Triplet(QStringLiteral("GeradorRelatorios"), QryGeradorRelatorios, PGeradorRelatorios, CDGeradorRelatorios,
            QStringLiteral("SELECT * FROM CONFIG_GERADOR_RELATORIO WHERE CGR_CODIGO_ID IS NULL"));
    DSGeradorRelatorios = new platform::DataSource(CDGeradorRelatorios, this);
    Triplet(QStringLiteral("ConfigRelatorios"), QryConfigRelatorios, PConfigRelatorios, CDConfigRelatorios,
            QStringLiteral("SELECT * FROM CONFIG_REL WHERE CONFR_CODIGO_ID IS NULL"));
    DSConfigRelatorios = new platform::DataSource(CDConfigRelatorios, this);
    // Starts with no SQL text, so it has rows only after a data request supplies the query.
    Triplet(QStringLiteral("GeradorCubo"), QryGeradorCubo, PGeradorCubo, CDGeradorCubo, QString());
    DSGeradorCubo = new platform::DataSource(CDGeradorCubo, this);
    Triplet(QStringLiteral("Usuarios"), QryUsuarios, PUsuarios, CDUsuarios,
            QStringLiteral("SELECT * FROM TBUSUARIOSSENHAS WHERE CODIGO IS NULL"));
    DSUsuarios = new platform::DataSource(CDUsuarios, this);
    Triplet(QStringLiteral("DadosRelatorios"), QryDadosRelatorios, PDadosRelatorios, CDDadosRelatorios,
            QStringLiteral("SELECT * FROM TBUSUARIOSSENHAS WHERE CODIGO IS NULL"));
    DSDadosRelatorios = new platform::DataSource(CDDadosRelatorios, this);
    Triplet(QStringLiteral("Geral"), QryGeral, PGeral, CDGeral, QString());
    Triplet(QStringLiteral("Geral2"), QryGeral2, PGeral2, CDGeral2, QString(), kTempoPlataforma);
    // Has no provider or dataset. It is used only by ExecutarSQL.
    QryExecutar = NovaConsulta(QStringLiteral("QryExecutar"), QString());
    fqbADOEngine1 = new platform::querybuilder::QueryBuilderEngine(Conexao);

    // Design settings of the providers and the audit events.
    PConfigRelatorios->onGetTableName = [this](platform::Provider& s, QString& t) { PConfigRelatoriosGetTableName(s, t); };
    // The table name is fixed, independent of whatever text a data request put in the query.
    PGeradorCubo->onGetTableName = [this](platform::Provider& s, QString& t) { PGeradorCuboGetTableName(s, t); };
    CDGeradorRelatorios->onAfterInsert = [this](platform::ClientDataSet& d) { CDGeradorRelatoriosAfterInsert(d); };
    CDGeradorRelatorios->onAfterEdit = [this](platform::ClientDataSet& d) { CDGeradorRelatoriosAfterEdit(d); };
    CDConfigRelatorios->onAfterInsert = [this](platform::ClientDataSet& d) { CDConfigRelatoriosAfterInsert(d); };
    CDConfigRelatorios->onAfterEdit = [this](platform::ClientDataSet& d) { CDConfigRelatoriosAfterEdit(d); };
    CDGeradorCubo->onAfterInsert = [this](platform::ClientDataSet& d) { CDGeradorCuboAfterInsert(d); };
    CDGeradorCubo->onAfterEdit = [this](platform::ClientDataSet& d) { CDGeradorCuboAfterEdit(d); };

    // Runs last because its loops only reach the datasets and providers already registered. An
    // error is shown, but construction still completes.
    try {
        DataModuleCreate();
    } catch (const std::exception& e) {
        // The module stays; the error goes to the default error box.
        platform::ui::current().errorBox(platform::errorText(e));
    }
}

TClienteDMGeradorRelatorios::~TClienteDMGeradorRelatorios()
{
    // Closes the connection before anything is deleted. Errors are shown rather than thrown, so
    // the deletions below still happen.
    try {
        DataModuleDestroy();
    } catch (const std::exception& e) {
        platform::ui::current().errorBox(platform::errorText(e));
    }
    // Datasets before providers before queries before the connection.
    delete DSGeradorRelatorios;
    delete DSConfigRelatorios;
    delete DSGeradorCubo;
    delete DSUsuarios;
    delete DSDadosRelatorios;
    DSGeradorRelatorios = DSConfigRelatorios = DSGeradorCubo = DSUsuarios = DSDadosRelatorios = nullptr;
    qDeleteAll(m_conjuntos);
    qDeleteAll(m_provedores);
    qDeleteAll(m_consultas);
    delete fqbADOEngine1;
    fqbADOEngine1 = nullptr;
    delete Conexao;
    // Another module may have been assigned to the global since, and that one must keep its
    // pointer.
    if (ClienteDMGeradorRelatorios == this)
        ClienteDMGeradorRelatorios = nullptr;
}

// Gives every registered dataset and provider the same two handlers, so a triplet added after this
// call gets neither.
void TClienteDMGeradorRelatorios::DataModuleCreate()
{
    // Every client dataset reports its update conflicts through the dialog; every provider
    // takes its SQL from the data request.
    for (platform::ClientDataSet* cd : m_conjuntos)
        cd->onReconcileError = [this](platform::ReconcileRow& d, const platform::ReconcileError& e,
                                      platform::UpdateKind k, platform::ReconcileAction& a) {
            ClientDataSetReconcileError(d, e, k, a);
        };
    for (platform::Provider* p : m_provedores)
        p->onDataRequest = [this](platform::Provider& s, const QVariant& v) { return ProviderDataRequest(s, v); };
    LigarComponentesRelatorio(Conexao, DSDadosRelatorios);
    AdicionarFuncaoQuotedStr();
    LerConfiguracaoEmail();
}

void TClienteDMGeradorRelatorios::DataModuleDestroy()
{
    if (Conexao->connected())
        Conexao->close();
}

// Acts only when EstadoConexao is 1. Moving it to 2 before the attempt means a missing connection
// file is reported once, not on every connect.
void TClienteDMGeradorRelatorios::ConexaoBeforeConnect(platform::Connection& Sender)
{
    if (EstadoConexao != 1)
        return;
    EstadoConexao = 2;
    Sender.setKeepConnection(false);
    try {
        // The connection string is a file path: the program folder followed by ArquivoConexao.
        Sender.setConnectionString(QStringLiteral("File Name=") + platform::programFolder() + ArquivoConexao);
    } catch (const std::exception& e) {
        MsgAviso(QStringLiteral("Não foi possível estabelecer a conexão com o banco de dados \n"
                                "\"Arquivo de conexão não encontrado!\".\n") +
                     platform::errorText(e),
                 true);
    }
}

// Whatever the request carries becomes the dataset's SQL text as a string. An empty QVariant is
// always returned.
QVariant TClienteDMGeradorRelatorios::ProviderDataRequest(platform::Provider& Sender, const QVariant& Input)
{
    // The request replaces the query's text, whole.
    if (Sender.dataSet())
        Sender.dataSet()->setSql(Input.toString());
    return QVariant();
}

void TClienteDMGeradorRelatorios::ClientDataSetReconcileError(platform::ReconcileRow& DataSet,
                                                              const platform::ReconcileError& E,
                                                              platform::UpdateKind UpdateKind,
                                                              platform::ReconcileAction& Action)
{
    // The action the dialog returns, such as skip or retry, is what the dataset applies to the
    // conflicting row.
    Action = TratarErroReconciliacao(DataSet, UpdateKind, E);
}

void TClienteDMGeradorRelatorios::PConfigRelatoriosGetTableName(platform::Provider& Sender, QString& TableName)
{
    Q_UNUSED(Sender);
    TableName = QStringLiteral("CONFIG_REL");
}

void TClienteDMGeradorRelatorios::PGeradorCuboGetTableName(platform::Provider& Sender, QString& TableName)
{
    Q_UNUSED(Sender);
    TableName = QStringLiteral("CONFIG_GERADOR_CUBO");
}

namespace {
// Stamps the creating user's code and the current date-time. The edit variant below stamps only
// the user.
void AuditarInclusao(platform::ClientDataSet& d, const char* usuario, const char* data)
{
    d.fieldByName(QLatin1String(usuario))->setAsString(CodigoUsuario);
    d.fieldByName(QLatin1String(data))->setAsDateTime(platform::currentDateTime());
}

void AuditarAlteracao(platform::ClientDataSet& d, const char* usuario)
{
    d.fieldByName(QLatin1String(usuario))->setAsString(CodigoUsuario);
}
} // namespace

void TClienteDMGeradorRelatorios::CDGeradorRelatoriosAfterInsert(platform::ClientDataSet& DataSet)
{
    AuditarInclusao(DataSet, "CGR_USUARIO_CRIACAO_ID", "CGR_DT_CRIACAO");
}

void TClienteDMGeradorRelatorios::CDGeradorRelatoriosAfterEdit(platform::ClientDataSet& DataSet)
{
    AuditarAlteracao(DataSet, "CGR_USUARIO_ALTERACAO_ID");
}

void TClienteDMGeradorRelatorios::CDConfigRelatoriosAfterInsert(platform::ClientDataSet& DataSet)
{
    AuditarInclusao(DataSet, "CONFR_USUARIO_CRIACAO_ID", "CONFR_DT_CRIACAO");
}

void TClienteDMGeradorRelatorios::CDConfigRelatoriosAfterEdit(platform::ClientDataSet& DataSet)
{
    AuditarAlteracao(DataSet, "CONFR_USUARIO_ALTERACAO_ID");
}

void TClienteDMGeradorRelatorios::CDGeradorCuboAfterInsert(platform::ClientDataSet& DataSet)
{
    AuditarInclusao(DataSet, "CGC_USUARIO_CRIACAO_ID", "CGC_DT_CRIACAO");
}

void TClienteDMGeradorRelatorios::CDGeradorCuboAfterEdit(platform::ClientDataSet& DataSet)
{
    AuditarAlteracao(DataSet, "CGC_USUARIO_ALTERACAO_ID");
}

// Opens the connection and starts a transaction only if none is open. The commit therefore also
// commits work begun earlier through ControlarTransacao("A").
void TClienteDMGeradorRelatorios::ExecutarSQL(const QString& texto)
{
    Conexao->open();
    Conexao->setIsolationLevel(platform::IsolationLevel::ReadCommitted);
    if (!Conexao->inTransaction())
        Conexao->beginTransaction();
    try {
        QryExecutar->close();
        QryExecutar->clearSql();
        QryExecutar->addSql(texto);
        QryExecutar->prepare();
        QryExecutar->execSQL();
        Conexao->commitTransaction();
    } catch (const std::exception& e) {
        // On failure it hides the wait notice, rolls back while discarding any rollback error, and
        // shows the message. Nothing is rethrown, so callers cannot tell that the statement
        // failed.
        Aguarde(QString(), false);
        try {
            Conexao->rollbackTransaction();
        } catch (...) {
        }
        platform::ui::current().plainMessage(platform::errorText(e));
    }
}

// "A" starts a transaction if none is open, "C" commits if one is open, and "R" rolls back. Every
// code, including "R" and unknown ones, leaves the connection open.
void TClienteDMGeradorRelatorios::ControlarTransacao(const QString& codigo)
{
    // A rollback needs no link: one that broke has taken its transaction with it.
    if (codigo == QLatin1String("R") && Conexao->inTransaction())
        Conexao->rollbackTransaction();
    Conexao->open();
    if (codigo == QLatin1String("A")) {
        if (!Conexao->inTransaction())
            Conexao->beginTransaction();
    } else if (codigo == QLatin1String("C")) {
        if (Conexao->inTransaction())
            Conexao->commitTransaction();
    }
}

// Does nothing without a module. With ignorarErro set, a failed disconnect is discarded; otherwise
// it propagates and the queries are not closed.
void DesligarModulo(bool ignorarErro)
{
    TClienteDMGeradorRelatorios* dm = ClienteDMGeradorRelatorios;
    if (!dm)
        return;
    if (ignorarErro) {
        try {
            dm->Conexao->setConnected(false);
        } catch (...) {
        }
    } else {
        dm->Conexao->setConnected(false);
    }
    FecharConsultas(dm);
}

// The first close that throws ends the loop, and the exception is discarded.
void FecharConsultas(TClienteDMGeradorRelatorios* owner)
{
    if (!owner)
        return;
    try {
        for (platform::Query* q : owner->Consultas())
            if (q->isActive())
                q->close();
    } catch (...) {
    }
}
