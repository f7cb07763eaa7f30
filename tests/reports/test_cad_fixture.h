#pragma once
// Shared by the editor tests: the system's tables from demo/ddl on SQLite or PostgreSQL, the data
// module connected through a data-link file, and the rows the opening windows would prepare.
#include "common/UFerramentas.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Environment.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ScriptedInteraction.h"
#include "shell/UVariaveis.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QWidget>

#include <map>
#include <memory>

namespace cadfixture {

struct Banco {
    QString pasta;   // program folder holding the data-link file
    QString lateral; // name of the side connection used to fill and check rows
    bool postgres = false;
};

inline bool executarScript(QSqlDatabase db, const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString comando;
    for (const QString& linha : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (linha.trimmed().startsWith(QLatin1String("--")))
            continue;
        comando += linha + u'\n';
        if (linha.trimmed().endsWith(u';')) {
            QSqlQuery q(db);
            if (!q.exec(comando)) {
                qWarning("%s: %s", qPrintable(comando), qPrintable(q.lastError().text()));
                return false;
            }
            comando.clear();
        }
    }
    return true;
}

// The database of a backend ("sqlite" or "postgresql"), made once per run; nullptr when the
// backend is not available here.
inline Banco* banco(const QString& tipo)
{
    static std::map<QString, std::unique_ptr<Banco>> bancos;
    if (const auto feito = bancos.find(tipo); feito != bancos.end())
        return feito->second.get();
    auto b = std::make_unique<Banco>();
    b->pasta = testsupport::tempFolder();
    b->lateral = QStringLiteral("cad-lateral-") + tipo;
    QString initString;
    QSqlDatabase db;
    if (tipo == QLatin1String("sqlite")) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), b->lateral);
        db.setDatabaseName(b->pasta + QStringLiteral("GERADOR.DB"));
        initString = QStringLiteral("Provider=SQLite;Data Source=GERADOR.DB");
    } else {
        testsupport::PgServer pg;
        const QString nome = testsupport::pgServer(&pg) ? testsupport::createPgDatabase(QStringLiteral("grcad"))
                                                        : QString();
        if (nome.isEmpty()) {
            bancos.emplace(tipo, nullptr);
            return nullptr;
        }
        b->postgres = true;
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), b->lateral);
        db.setHostName(pg.host);
        db.setPort(pg.port);
        db.setUserName(pg.user);
        db.setDatabaseName(nome);
        initString = QStringLiteral("Provider=PostgreSQL;Data Source=%1,%2;Initial Catalog=%3;User ID=%4")
                         .arg(pg.host)
                         .arg(pg.port)
                         .arg(nome, pg.user);
    }
    const QString ddl = tipo == QLatin1String("sqlite") ? QStringLiteral("demo/ddl/sqlite.sql")
                                                        : QStringLiteral("demo/ddl/postgresql.sql");
    if (!db.open() || !executarScript(db, testsupport::sourcePath(ddl))) {
        qWarning("could not prepare the %s database", qPrintable(tipo));
        bancos.emplace(tipo, nullptr);
        return nullptr;
    }
    QFile udl(b->pasta + QStringLiteral("TESTE.UDL"));
    udl.open(QIODevice::WriteOnly);
    udl.write(QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n%1\r\n")
                  .arg(initString)
                  .toUtf8());
    udl.close();
    Banco* feito = b.get();
    bancos.emplace(tipo, std::move(b));
    return feito;
}

inline void executar(const Banco* b, const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(b->lateral));
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// The first column of the first row (an invalid value when there is no row).
inline QVariant valor(const Banco* b, const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(b->lateral));
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}

inline QString texto(const Banco* b, const QString& sql)
{
    return valor(b, sql).toString();
}

// Empties the tables, points the program at the backend's folder and makes a fresh data module.
inline void iniciar(const Banco* b)
{
    for (const char* tabela : {"CONFIG_GERADOR_RELATORIO", "CONFIG_REL", "TBUSUARIOSSENHAS"})
        executar(b, QStringLiteral("DELETE FROM ") + QLatin1String(tabela));
    platform::setProgramFolder(b->pasta);
    LimparVariaveis();
    CaminhoSistema = b->pasta;
    EstadoConexao = 1;
    ArquivoConexao = QStringLiteral("TESTE.UDL");
    CodigoUsuario = QStringLiteral("07");
    CodigoFilial = QStringLiteral("01");
    platform::setCurrentDateTime(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
    ClienteDMGeradorRelatorios = new TClienteDMGeradorRelatorios();
}

inline void encerrar()
{
    delete ClienteDMGeradorRelatorios;
    ClienteDMGeradorRelatorios = nullptr;
    platform::setProgramFolder(QString());
    platform::setCurrentDateTime(QDateTime());
}

inline void consultar(platform::ClientDataSet* dados, const QString& sql)
{
    dados->close();
    dados->dataRequest(sql);
    dados->open();
}

// What the catalogue window does before an editor: the row reloaded by its id, with the id alone
// finding it when saved.
inline void abrirCatalogo(qint64 id)
{
    platform::ClientDataSet* dados = ClienteDMGeradorRelatorios->CDGeradorRelatorios;
    consultar(dados, QStringLiteral("SELECT * FROM CONFIG_GERADOR_RELATORIO WHERE CGR_CODIGO_ID = %1").arg(id));
    for (int i = 0; i < dados->fieldCount(); ++i) {
        platform::Field* campo = dados->field(i);
        if (campo->fieldName().compare(QLatin1String("CGR_CODIGO_ID"), Qt::CaseInsensitive) == 0)
            campo->setProviderFlags(platform::InWhere | platform::InKey);
        else
            campo->setProviderFlags(platform::InUpdate);
    }
}

// New: the empty set of the catalogue with a row being inserted.
inline void novoCatalogo()
{
    platform::ClientDataSet* dados = ClienteDMGeradorRelatorios->CDGeradorRelatorios;
    consultar(dados, QStringLiteral("SELECT * FROM CONFIG_GERADOR_RELATORIO WHERE CGR_CODIGO_ID IS NULL"));
    for (int i = 0; i < dados->fieldCount(); ++i) {
        platform::Field* campo = dados->field(i);
        if (campo->fieldName().compare(QLatin1String("CGR_CODIGO_ID"), Qt::CaseInsensitive) == 0)
            campo->setProviderFlags(platform::InWhere | platform::InKey);
        else
            campo->setProviderFlags(platform::InUpdate);
    }
    dados->insert();
}

// What the per-screen window does before its permission editor: its list row, every column writable.
inline void abrirTela(qint64 id)
{
    platform::ClientDataSet* dados = ClienteDMGeradorRelatorios->CDConfigRelatorios;
    consultar(dados, QStringLiteral("SELECT * FROM CONFIG_REL WHERE CONFR_CODIGO_ID = %1").arg(id));
    for (int i = 0; i < dados->fieldCount(); ++i)
        dados->field(i)->setReadOnly(false);
}

// The users of the branch, as the permission commands load them.
inline void carregarUsuarios()
{
    QString filial = CodigoFilial;
    filial.replace(u'\'', QStringLiteral("''"));
    consultar(ClienteDMGeradorRelatorios->CDUsuarios,
              QStringLiteral("SELECT * FROM TBUSUARIOSSENHAS WHERE CODFILIAL = '%1' ORDER BY NOME").arg(filial));
}

// Every message shown, in order: "title:text" for a message dialog, "plain:text" for the plain
// message box and "erro:text" for the error box.
inline QStringList mensagens(const platform::ui::ScriptedInteraction& seam)
{
    using Recorded = platform::ui::ScriptedInteraction::Recorded;
    QStringList textos;
    for (const Recorded& m : seam.messages())
        textos << (m.type == Recorded::Type::Message ? m.title + u':'
                                                       : (m.type == Recorded::Type::Plain ? QStringLiteral("plain:")
                                                                                           : QStringLiteral("erro:"))) +
                      m.text;
    return textos;
}

// Shows a window and makes it the active one, as a modal run would.
inline bool mostrar(QWidget* janela)
{
    janela->show();
    janela->activateWindow();
    QApplication::setActiveWindow(janela);
    return QTest::qWaitForWindowActive(janela, 5000);
}

} // namespace cadfixture
