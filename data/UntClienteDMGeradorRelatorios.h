#pragma once
#include "data/UntRelatorioComponentes.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Connection.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Provider.h"
#include "platform/dataset/Query.h"
#include "platform/querybuilder/QueryBuilderEngine.h"

#include <QObject>
#include <QString>
#include <QVariant>

// The data module: the one database connection, the query / provider / client dataset /
// data source of every table the program reads or writes, and the command query.
// Created once by the start-up (CriarForm) and freed by the halt routine (LiberarForm).
class TClienteDMGeradorRelatorios : public QObject, public TComponentesRelatorio {
    Q_OBJECT
public:
    explicit TClienteDMGeradorRelatorios(QObject* owner = nullptr);
    ~TClienteDMGeradorRelatorios() override;

    // ---- connection (declared first: destroyed last)
    platform::Connection* Conexao;

    // ---- report catalogue (CONFIG_GERADOR_RELATORIO)
    platform::Query* QryGeradorRelatorios;
    platform::Provider* PGeradorRelatorios;
    platform::ClientDataSet* CDGeradorRelatorios;
    platform::DataSource* DSGeradorRelatorios;
    // ---- per-screen reports (CONFIG_REL)
    platform::Query* QryConfigRelatorios;
    platform::Provider* PConfigRelatorios;
    platform::ClientDataSet* CDConfigRelatorios;
    platform::DataSource* DSConfigRelatorios;
    // ---- cube catalogue (CONFIG_GERADOR_CUBO)
    platform::Query* QryGeradorCubo;
    platform::Provider* PGeradorCubo;
    platform::ClientDataSet* CDGeradorCubo;
    platform::DataSource* DSGeradorCubo;
    // ---- users (TBUSUARIOSSENHAS, read only)
    platform::Query* QryUsuarios;
    platform::Provider* PUsuarios;
    platform::ClientDataSet* CDUsuarios;
    platform::DataSource* DSUsuarios;
    // ---- the calling screen's query: the data of per-screen reports (read only)
    platform::Query* QryDadosRelatorios;
    platform::Provider* PDadosRelatorios;
    platform::ClientDataSet* CDDadosRelatorios;
    platform::DataSource* DSDadosRelatorios;
    // ---- scratch reads
    platform::Query* QryGeral;
    platform::Provider* PGeral;
    platform::ClientDataSet* CDGeral;
    platform::Query* QryGeral2;
    platform::Provider* PGeral2;
    platform::ClientDataSet* CDGeral2;
    // ---- command query
    platform::Query* QryExecutar;
    // ---- the query builder's engine on Conexao (the cube window's and cube editor's builder dialogs)
    platform::querybuilder::QueryBuilderEngine* fqbADOEngine1;

    // ---- report components and e-mail settings: TComponentesRelatorio (UntRelatorioComponentes)

    // Runs one statement in a transaction; on failure hides the notice, rolls back and shows
    // the error's text in the plain message box. Never raises.
    void ExecutarSQL(const QString& texto);
    // "A" begins, "C" commits, "R" rolls back the connection's transaction (opening the
    // connection first when closed); any other code does nothing more.
    void ControlarTransacao(const QString& codigo);

    // Every query of the module, in creation order (for FecharConsultas).
    QList<platform::Query*> Consultas() const { return m_consultas; }
    QList<platform::ClientDataSet*> ConjuntosDados() const { return m_conjuntos; }

    // Event handlers.
    void DataModuleCreate();
    void DataModuleDestroy();
    void ConexaoBeforeConnect(platform::Connection& Sender);
    QVariant ProviderDataRequest(platform::Provider& Sender, const QVariant& Input);
    void ClientDataSetReconcileError(platform::ReconcileRow& DataSet, const platform::ReconcileError& E,
                                     platform::UpdateKind UpdateKind, platform::ReconcileAction& Action);
    void PConfigRelatoriosGetTableName(platform::Provider& Sender, QString& TableName);
    void PGeradorCuboGetTableName(platform::Provider& Sender, QString& TableName);
    void CDGeradorRelatoriosAfterInsert(platform::ClientDataSet& DataSet);
    void CDGeradorRelatoriosAfterEdit(platform::ClientDataSet& DataSet);
    void CDConfigRelatoriosAfterInsert(platform::ClientDataSet& DataSet);
    void CDConfigRelatoriosAfterEdit(platform::ClientDataSet& DataSet);
    void CDGeradorCuboAfterInsert(platform::ClientDataSet& DataSet);
    void CDGeradorCuboAfterEdit(platform::ClientDataSet& DataSet);

private:
    // A time-out of 0: the module's command time-out (100 s unless GR_COMMAND_TIMEOUT says otherwise).
    platform::Query* NovaConsulta(const QString& nome, const QString& sql, int timeout = 0);
    void Triplet(const QString& tabela, platform::Query*& qry, platform::Provider*& p, platform::ClientDataSet*& cd,
                 const QString& sql, int timeout = 0);
    QList<platform::Query*> m_consultas;
    QList<platform::Provider*> m_provedores;
    QList<platform::ClientDataSet*> m_conjuntos;
};

extern TClienteDMGeradorRelatorios* ClienteDMGeradorRelatorios;

// The data module; throws "O módulo de dados não foi criado." before it exists.
TClienteDMGeradorRelatorios& ModuloDados();

// Closes every open query of the data module; an error ends the pass and is ignored.
void FecharConsultas(TClienteDMGeradorRelatorios* owner);

// The closing of a window over the data module (when it exists): the connection is closed, then
// every query. With `ignorarErro` an error closing the connection is ignored; otherwise it ends the pass.
void DesligarModulo(bool ignorarErro);
