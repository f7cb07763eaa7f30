/*
 * Finds the first problem in a report template that would stop it from being saved or prepared,
 * and returns it as a DesignProblem that points at a band and, when it applies, an object.
 * findDesignProblem runs its checks in a fixed order and returns at the first failure. The
 * structural rules come first and are marked blocksSave. Next come dialog control names. Then a
 * walk over the bands rebuilds the data sections, matching group headers and footers and checking
 * dataset names. Last, findExpressionProblem compiles every expression against CheckBinder, which
 * needs no open data.
 */
#include "platform/report/designer/DesignerCheck.h"

#include "platform/report/RichText.h"
#include "platform/script/Expression.h"
#include "platform/script/Scope.h"
#include "platform/script/ScriptError.h"
#include "platform/script/TemplateText.h"

#include <QVector>

namespace platform::report {

namespace {

// Only the looked-up name is trimmed. The list entries are compared as they are, ignoring case.
bool hasName(const QStringList& names, const QString& name)
{
    return names.contains(name.trimmed(), Qt::CaseInsensitive);
}

// Binds what the engine binds while compiling, without data: any field, the variables and
// band names, the aggregates, and (without a scope of functions) any other call.
class CheckBinder : public script::EvaluationContext {
public:
    // m_anyFunction is set when no function scope was given, so any non-aggregate call then binds.
    CheckBinder(const Template& t, bool anyFunction) : m_t(t), m_anyFunction(anyFunction) {}
    // Every field binds, because fields are not checked against data.
    int bindField(const QString&, const QString&) override { return 0; }
    // Returns 0 when the name binds and -1 when it does not.
    int bindVariable(const QString& name) override
    {
        static const QStringList names = {QStringLiteral("page"),  QStringLiteral("page#"), QStringLiteral("totalpages"),
                                          QStringLiteral("totalpages#"), QStringLiteral("date"),  QStringLiteral("time"),
                                          QStringLiteral("line"),  QStringLiteral("line#")};
        // The fixed names are matched in lower case, so "PAGE#" binds too. A band name or a dialog
        // control name is also accepted as a variable.
        if (names.contains(name.toLower()) || m_t.findBand(name) || m_t.findControl(name))
            return 0;
        return -1;
    }
    int bindFunction(const QString& upperName, const script::ArgumentExpressions& args) override
    {
        static const QStringList aggregates = {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("AVG"),
                                               QStringLiteral("MIN"), QStringLiteral("MAX")};
        if (aggregates.contains(upperName)) {
            // For example, SUM() throws while COUNT() passes, and any aggregate with three
            // arguments throws.
            if (args.size() > 2 || (args.size() == 0 && upperName != QLatin1String("COUNT")))
                throw script::ScriptError(
                    QStringLiteral("%1 espera uma expressão e, opcionalmente, a banda de dados").arg(upperName));
            return 0;
        }
        // When a scope was given, every non-aggregate name gets -1 here.
        return m_anyFunction ? 0 : -1;
    }

private:
    const Template& m_t;
    bool m_anyFunction;
};

// The first expression of the design that does not compile, as the engine would refuse it.
DesignProblem findExpressionProblem(const Template& t, const script::Scope* scope)
{
    // Used when the caller passes no scope: compiling still parses every expression, while the
    // binder accepts any call.
    static const script::Scope noFunctions(false);
    CheckBinder binder(t, scope == nullptr);
    const script::Scope& functions = scope ? *scope : noFunctions;
    // Returns the reason text with the expression in brackets, or an empty string when it
    // compiles. Only ScriptError is caught here.
    auto bad = [&](const QString& expression) -> QString {
        try {
            functions.compile(expression, &binder);
        } catch (const script::ScriptError& e) {
            return QStringLiteral("%1 na expressão [%2]").arg(e.reason(), expression);
        }
        return QString();
    };
    // Only the expression parts of a template text are compiled, and a rich text part is first
    // passed through richTextExpression. The first failing part wins.
    auto badInText = [&](const QString& text, bool rich) -> QString {
        for (const script::TemplatePart& part : script::splitTemplate(text))
            if (part.isExpression) {
                const QString reason = bad(rich ? richTextExpression(part.text) : part.text);
                if (!reason.isEmpty())
                    return reason;
            }
        return QString();
    };
    // Within each band, the order is the group header condition, then the outline, then each
    // object in order. A band-level failure reports object -1.
    for (int i = 0; i < t.bands.size(); ++i) {
        const Band& b = t.bands[i];
        QString reason;
        if (b.type == BandType::GroupHeader)
            reason = bad(b.condition);
        // Only a group header has a condition to compile, so every other band starts here with an
        // empty reason.
        if (reason.isEmpty())
            reason = badInText(b.outline, false);
        if (!reason.isEmpty())
            return {i, -1, QStringLiteral("Expressão inválida na banda \"%1\": %2").arg(b.name, reason), false};
        for (int k = 0; k < b.objects.size(); ++k) {
            const ReportObject& o = b.objects[k];
            // Text, barcode and rich text objects are checked through their template text. A check
            // box is checked only when its expression is not blank, and every other kind is
            // skipped. An object that is not checked keeps the empty reason left by the object
            // before it.
            if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode || o.kind == ObjectKind::RichText)
                reason = badInText(o.text, o.kind == ObjectKind::RichText);
            else if (o.kind == ObjectKind::CheckBox && !o.checkBox.expression.trimmed().isEmpty())
                reason = bad(o.checkBox.expression);
            if (!reason.isEmpty())
                return {i, k, QStringLiteral("Expressão inválida no objeto \"%1\": %2").arg(o.name, reason), false};
        }
    }
    // An empty text means no problem was found.
    return {};
}

} // namespace

DesignProblem findDesignProblem(const Template& t, const QStringList& dataSets, const script::Scope* scope)
{
    // The known names are the caller's datasets plus the trimmed query names. When this list is
    // empty, the dataset checks further down are skipped.
    QStringList known = dataSets;
    for (const QueryDef& q : t.queries)
        known << q.name.trimmed();

    // What the file reader refuses comes first.
    for (int i = 0; i < t.bands.size(); ++i) {
        const Band& b = t.bands[i];
        // Every problem reported in this first loop sets blocksSave.
        if (b.type == BandType::MasterData && b.dataSet.trimmed().isEmpty())
            return {i, -1, QStringLiteral("Informe o conjunto de dados da banda \"%1\"!").arg(b.name), true};
        if (b.type == BandType::GroupHeader && b.condition.trimmed().isEmpty())
            return {i, -1, QStringLiteral("Informe a condição do cabeçalho de grupo \"%1\"!").arg(b.name), true};
        if (b.type == BandType::DetailData) {
            if (b.dataSet.trimmed().isEmpty())
                return {i, -1, QStringLiteral("Informe o conjunto de dados da banda \"%1\"!").arg(b.name), true};
            // The master has to be a data band earlier in the list whose name matches b.master,
            // ignoring case. A match below the detail band does not count.
            bool masterAbove = false;
            for (int j = 0; j < i; ++j)
                if (isDataBand(t.bands[j].type) && t.bands[j].name.compare(b.master, Qt::CaseInsensitive) == 0)
                    masterAbove = true;
            if (!masterAbove)
                return {i, -1,
                        QStringLiteral("A banda de detalhe \"%1\" deve ficar abaixo da sua banda mestre!").arg(b.name),
                        true};
        }
        // Here findBand may find the detail band anywhere in the list, but it must be of type
        // DetailData.
        if (b.type == BandType::DetailHeader || b.type == BandType::DetailFooter) {
            const Band* detail = t.findBand(b.master);
            if (!detail || detail->type != BandType::DetailData)
                return {i, -1, QStringLiteral("Informe a banda de detalhe da banda \"%1\"!").arg(b.name), true};
        }
    }

    // A control's name stands for its value: one name, one control, no band of that name.
    for (const DialogPage& p : t.dialogs)
        for (const DialogControl& c : p.controls)
            if (c.hasValue() && (t.findControl(c.name) != &c || t.findBand(c.name)))
                return {-1, -1,
                        QStringLiteral("O nome \"%1\" é de mais de um controle de diálogo ou banda!").arg(c.name), true};

    // The data sections, as the engine builds them.
    struct Open {
        // headers holds the band indices of the group headers wrapping the open section, outermost
        // first. footers is parallel to it and holds -1 until a footer claims that level.
        QVector<int> headers;
        QVector<int> footers;
    };
    // Group headers seen since the last master data band, still waiting for one.
    QVector<int> pending;
    // Set by a master data band and cleared again by the next group header.
    bool inSection = false;
    Open current;
    for (int i = 0; i < t.bands.size(); ++i) {
        const Band& b = t.bands[i];
        switch (b.type) {
        case BandType::GroupHeader:
            // A group header ends the open section, so a footer after it but before the next
            // master data band is refused.
            inSection = false;
            pending.append(i);
            break;
        case BandType::DetailData:
            if (!known.isEmpty() && !hasName(known, b.dataSet))
                return {i, -1,
                        QStringLiteral("A banda \"%1\" usa o conjunto de dados \"%2\", que não existe no relatório!")
                            .arg(b.name, b.dataSet),
                        false};
            break;
        case BandType::MasterData:
            if (!known.isEmpty() && !hasName(known, b.dataSet))
                return {i, -1,
                        QStringLiteral("A banda \"%1\" usa o conjunto de dados \"%2\", que não existe no relatório!")
                            .arg(b.name, b.dataSet),
                        false};
            // Example: the bands GH A(0), GH B(1), MD(2), GF(3), GF(4) give headers {0,1} and
            // footers {-1,-1}. The unnamed footer 3 takes the innermost free level 1, and footer 4
            // then takes level 0.
            current.headers = pending;
            current.footers = QVector<int>(pending.size(), -1);
            pending.clear();
            inSection = true;
            break;
        case BandType::GroupFooter: {
            if (!inSection)
                return {i, -1,
                        QStringLiteral("O rodapé de grupo \"%1\" deve ficar abaixo da banda de dados do seu grupo!")
                            .arg(b.name),
                        false};
            int level = -1;
            // With a group name, the last header matching it, ignoring case, is taken.
            if (!b.group.isEmpty()) {
                for (int k = 0; k < current.headers.size(); ++k)
                    if (t.bands[current.headers[k]].name.compare(b.group, Qt::CaseInsensitive) == 0)
                        level = k;
            } else {
                // Without a group name, the innermost header that has no footer yet is taken.
                for (int k = current.headers.size() - 1; k >= 0 && level < 0; --k)
                    if (current.footers[k] < 0)
                        level = k;
            }
            // The footer is refused when no header matches or when the matched header already has
            // a footer.
            if (level < 0 || current.footers[level] >= 0)
                return {i, -1,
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
    // Reports the first group header that no master data band followed.
    if (!pending.isEmpty())
        return {pending.first(), -1,
                QStringLiteral("O cabeçalho de grupo \"%1\" precisa de uma banda de dados abaixo dele!")
                    .arg(t.bands[pending.first()].name),
                false};
    // Expressions are compiled only after every structural check has passed.
    return findExpressionProblem(t, scope);
}

} // namespace platform::report
