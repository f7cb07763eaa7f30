#pragma once
#include "platform/report/Template.h"
#include "platform/script/Value.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// The values of a template's dialog controls: what their stored text means, how expressions
// and queries receive it, and the values of a run that asks nothing.
namespace platform::report {

// Limits of the template file against hostile input.
constexpr int maxDialogPages = 50;
constexpr int maxDialogControls = 500;   // of one page
constexpr int maxDialogItems = 10000;    // of one combo or list box
constexpr Length maxDialogLength = 10000; // a page's width and height (1 m)

// Why a control's stored value does not fit its kind (a date that is none, an item the
// list does not hold...); empty when it fits.
QString dialogValueProblem(const DialogControl& c);

// The control's value as expressions read it: a text, a whole or real number (numeric edit
// boxes), a boolean (check boxes, radio buttons), a date; null when a combo or list box, a
// date or a numeric edit box has none. A plain edit box or memo left empty gives "".
script::Value dialogValue(const DialogControl& c);
// The same as the value bound to a query's parameter (QString, qlonglong, double, bool, QDate
// or a null of that type).
QVariant dialogParameter(const DialogControl& c);

// The names of the ":name" parameters of an SQL text, in order, each once (strings, quoted
// names, comments and "::" casts skipped).
QStringList sqlParameterNames(const QString& sql);

// A run that shows no dialog keeps the stored values: fails (platform::Exception naming the
// template and the control) when a required control has none.
void checkUnattendedDialogs(const Template& t, const QString& sourceName);

// The message of a required control without a value (also the dialog's own warning).
QString requiredValueMessage(const DialogControl& c);

} // namespace platform::report
