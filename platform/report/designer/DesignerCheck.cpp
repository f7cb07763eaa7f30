#include "platform/report/designer/DesignerCheck.h"

#include <QVector>

namespace platform::report {

namespace {

bool hasName(const QStringList& names, const QString& name)
{
    return names.contains(name.trimmed(), Qt::CaseInsensitive);
}

} // namespace

DesignProblem findDesignProblem(const Template& t, const QStringList& dataSets)
{
    QStringList known = dataSets;
    for (const QueryDef& q : t.queries)
        known << q.name.trimmed();

    // What the file reader refuses comes first.
    for (int i = 0; i < t.bands.size(); ++i) {
        const Band& b = t.bands[i];
        if (b.type == BandType::MasterData && b.dataSet.trimmed().isEmpty())
            return {i, QStringLiteral("Informe o conjunto de dados da banda \"%1\"!").arg(b.name), true};
        if (b.type == BandType::GroupHeader && b.condition.trimmed().isEmpty())
            return {i, QStringLiteral("Informe a condição do cabeçalho de grupo \"%1\"!").arg(b.name), true};
        if (b.type == BandType::DetailData) {
            if (b.dataSet.trimmed().isEmpty())
                return {i, QStringLiteral("Informe o conjunto de dados da banda \"%1\"!").arg(b.name), true};
            bool masterAbove = false;
            for (int j = 0; j < i; ++j)
                if (isDataBand(t.bands[j].type) && t.bands[j].name.compare(b.master, Qt::CaseInsensitive) == 0)
                    masterAbove = true;
            if (!masterAbove)
                return {i,
                        QStringLiteral("A banda de detalhe \"%1\" deve ficar abaixo da sua banda mestre!").arg(b.name),
                        true};
        }
        if (b.type == BandType::DetailHeader || b.type == BandType::DetailFooter) {
            const Band* detail = t.findBand(b.master);
            if (!detail || detail->type != BandType::DetailData)
                return {i, QStringLiteral("Informe a banda de detalhe da banda \"%1\"!").arg(b.name), true};
        }
    }

    // The data sections, as the engine builds them.
    struct Open {
        QVector<int> headers;
        QVector<int> footers;
    };
    QVector<int> pending;
    bool inSection = false;
    Open current;
    for (int i = 0; i < t.bands.size(); ++i) {
        const Band& b = t.bands[i];
        switch (b.type) {
        case BandType::GroupHeader:
            inSection = false;
            pending.append(i);
            break;
        case BandType::DetailData:
            if (!known.isEmpty() && !hasName(known, b.dataSet))
                return {i,
                        QStringLiteral("A banda \"%1\" usa o conjunto de dados \"%2\", que não existe no relatório!")
                            .arg(b.name, b.dataSet),
                        false};
            break;
        case BandType::MasterData:
            if (!known.isEmpty() && !hasName(known, b.dataSet))
                return {i,
                        QStringLiteral("A banda \"%1\" usa o conjunto de dados \"%2\", que não existe no relatório!")
                            .arg(b.name, b.dataSet),
                        false};
            current.headers = pending;
            current.footers = QVector<int>(pending.size(), -1);
            pending.clear();
            inSection = true;
            break;
        case BandType::GroupFooter: {
            if (!inSection)
                return {i,
                        QStringLiteral("O rodapé de grupo \"%1\" deve ficar abaixo da banda de dados do seu grupo!")
                            .arg(b.name),
                        false};
            int level = -1;
            if (!b.group.isEmpty()) {
                for (int k = 0; k < current.headers.size(); ++k)
                    if (t.bands[current.headers[k]].name.compare(b.group, Qt::CaseInsensitive) == 0)
                        level = k;
            } else {
                for (int k = current.headers.size() - 1; k >= 0 && level < 0; --k)
                    if (current.footers[k] < 0)
                        level = k;
            }
            if (level < 0 || current.footers[level] >= 0)
                return {i,
                        QStringLiteral("O rodapé de grupo \"%1\" não corresponde a um cabeçalho de grupo acima da "
                                       "sua banda de dados!")
                            .arg(b.name),
                        false};
            current.footers[level] = i;
            break;
        }
        default: break;
        }
    }
    if (!pending.isEmpty())
        return {pending.first(),
                QStringLiteral("O cabeçalho de grupo \"%1\" precisa de uma banda de dados abaixo dele!")
                    .arg(t.bands[pending.first()].name),
                false};
    return {};
}

} // namespace platform::report
