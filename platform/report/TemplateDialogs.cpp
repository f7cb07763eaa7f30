/*
 * Interprets the stored text of dialog controls. dialogValueProblem checks that a value fits its
 * control's kind. dialogParameter turns the value into the typed QVariant bound to query
 * parameters, and dialogValue wraps that same variant for expressions, so both see the same type
 * and nullness. sqlParameterNames finds ":name" placeholders in SQL text while passing over quoted
 * text, bracketed names, comments and casts. checkUnattendedDialogs and requiredValueMessage
 * report required controls without a value, and both label the control through controlLabel.
 */
#include "platform/report/TemplateDialogs.h"

#include "platform/core/Exception.h"

#include <QDate>
#include <QFileInfo>

#include <cmath>

namespace platform::report {

namespace {

QDate storedDate(const QString& text)
{
    // Only a text of exactly ten characters is parsed with the yyyy-MM-dd pattern. Anything else,
    // an empty value included, gives an invalid QDate, which callers treat as no date.
    return text.size() == 10 ? QDate::fromString(text, QStringLiteral("yyyy-MM-dd")) : QDate();
}

bool storedInteger(const QString& text, qlonglong* v)
{
    // Surrounding spaces are trimmed first. ok is false for empty text or for anything that is not
    // a whole number in C notation.
    bool ok = false;
    *v = text.trimmed().toLongLong(&ok);
    return ok;
}

bool storedNumber(const QString& text, double* v)
{
    bool ok = false;
    *v = text.trimmed().toDouble(&ok);
    // The isfinite test rejects an infinite or NaN result even when the conversion reports
    // success.
    return ok && std::isfinite(*v);
}

bool isBooleanKind(DialogControlKind k)
{
    return k == DialogControlKind::CheckBox || k == DialogControlKind::RadioButton;
}

QString controlLabel(const DialogControl& c)
{
    // Used in messages: the name alone, or "name (caption)" when a caption is set, e.g. total
    // (Total geral).
    return c.caption.isEmpty() ? c.name : QStringLiteral("%1 (%2)").arg(c.name, c.caption);
}

} // namespace

QString dialogValueProblem(const DialogControl& c)
{
    // The checks run in order: an empty value always fits, then a control that holds no value
    // rejects any text, then each kind's own rule applies. Only the first mismatch is reported,
    // after the value (cut to 40 characters) and the control's name.
    if (c.value.isEmpty())
        return QString();
    const QString bad = QStringLiteral("valor inválido \"%1\" no controle \"%2\": ").arg(c.value.left(40), c.name);
    if (!c.hasValue())
        return bad + QStringLiteral("o controle não guarda valor");
    if (isBooleanKind(c.kind) && c.value != QLatin1String("true") && c.value != QLatin1String("false"))
        return bad + QStringLiteral("deve ser true ou false");
    if (c.kind == DialogControlKind::DateEdit && !storedDate(c.value).isValid())
        return bad + QStringLiteral("deve ser uma data aaaa-mm-dd");
    // The match is exact and case-sensitive against the item texts.
    if ((c.kind == DialogControlKind::ComboBox || c.kind == DialogControlKind::ListBox) && !c.items.contains(c.value))
        return bad + QStringLiteral("não é um dos itens da lista");
    // Plain text edit boxes and memos accept any text; only numeric edit boxes are parsed.
    if (c.kind == DialogControlKind::Edit) {
        qlonglong i;
        double d;
        if (c.valueType == DialogControl::Integer && !storedInteger(c.value, &i))
            return bad + QStringLiteral("não é um número inteiro");
        if (c.valueType == DialogControl::Number && !storedNumber(c.value, &d))
            return bad + QStringLiteral("não é um número");
    }
    return QString();
}

script::Value dialogValue(const DialogControl& c)
{
    return script::Value::fromVariant(dialogParameter(c));
}

QVariant dialogParameter(const DialogControl& c)
{
    // A missing or unreadable date, list choice or number gives a null QVariant that still has its
    // type, so a bound parameter keeps that type. Labels and buttons reach the default and give an
    // invalid QVariant.
    switch (c.kind) {
    case DialogControlKind::CheckBox:
    // Any text other than exactly "true" reads as false, an empty value included.
    case DialogControlKind::RadioButton: return QVariant(c.value == QLatin1String("true"));
    case DialogControlKind::DateEdit: {
        const QDate d = storedDate(c.value);
        return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>());
    }
    case DialogControlKind::ComboBox:
    case DialogControlKind::ListBox:
        return c.value.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(c.value);
    case DialogControlKind::Edit:
        if (c.valueType == DialogControl::Integer) {
            qlonglong v;
            return storedInteger(c.value, &v) ? QVariant(v) : QVariant(QMetaType::fromType<qlonglong>());
        }
        if (c.valueType == DialogControl::Number) {
            double v;
            return storedNumber(c.value, &v) ? QVariant(v) : QVariant(QMetaType::fromType<double>());
        }
        // A null QString becomes an empty one, so an empty edit box gives "" and not a null.
        return QVariant(c.value.isNull() ? QStringLiteral("") : c.value);
    case DialogControlKind::Memo: return QVariant(c.value.isNull() ? QStringLiteral("") : c.value);
    default: return QVariant();
    }
}

QStringList sqlParameterNames(const QString& sql)
{
    // The scan goes character by character. A ':' starts a name only when no identifier character
    // comes before it and the name does not start with a digit. Example: "a = :cli AND b::date >
    // :Cli" gives only ["cli"], because "::" is a cast and the last name repeats the first
    // case-blind.
    QStringList names;
    const int n = sql.size();
    auto identChar = [](QChar ch) { return ch.isLetterOrNumber() || ch == QLatin1Char('_'); };
    for (int i = 0; i < n; ++i) {
        const QChar ch = sql.at(i);
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('[')) {
            const QChar close = ch == QLatin1Char('[') ? QLatin1Char(']') : ch;
            // An unterminated quote or bracket runs to the end of the text, so nothing after it is
            // found.
            ++i;
            while (i < n && sql.at(i) != close)
                ++i; // a doubled quote closes and opens again: the same as going on
        } else if (ch == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (ch == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (ch == QLatin1Char(':')) {
            if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
                ++i; // a cast (::date)
                continue;
            }
            if (i > 0 && identChar(sql.at(i - 1)))
                continue;
            int end = i + 1;
            while (end < n && identChar(sql.at(end)))
                ++end;
            // A lone ':' or ':1abc' is not a parameter.
            if (end > i + 1 && !sql.at(i + 1).isDigit()) {
                const QString name = sql.mid(i + 1, end - i - 1);
                if (!names.contains(name, Qt::CaseInsensitive))
                    names << name;
            }
            // The loop's ++i then resumes at the first character after the name.
            i = end - 1;
        }
    }
    return names;
}

QString requiredValueMessage(const DialogControl& c)
{
    return QStringLiteral("Informe o valor de \"%1\".").arg(controlLabel(c));
}

void checkUnattendedDialogs(const Template& t, const QString& sourceName)
{
    // Spaces alone count as no value. The first such control, in page order and then control
    // order, stops the run, and the message names the file without its directory.
    for (const DialogPage& p : t.dialogs)
        for (const DialogControl& c : p.controls)
            if (c.required && c.canBeRequired() && c.value.trimmed().isEmpty())
                throw Exception(QStringLiteral("O relatório \"%1\" pede o valor de \"%2\", que é obrigatório e não "
                                               "tem valor padrão; numa execução sem interação ele não pode ser "
                                               "informado.")
                                    .arg(QFileInfo(sourceName).fileName(), controlLabel(c)));
}

} // namespace platform::report
