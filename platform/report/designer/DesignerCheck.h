#pragma once
#include "platform/report/Template.h"

#include <QString>
#include <QStringList>

namespace platform::script {
class Scope;
}

namespace platform::report {

// Something in a design that keeps it from being saved or prepared, with the band it is on.
struct DesignProblem {
    int band = -1;
    int object = -1;     // the object of the band, -1 for the band itself
    QString text;        // in the words the designer shows
    bool blocksSave = false; // the file could not be read back (not only prepared)
    bool isEmpty() const { return text.isEmpty(); }
};

// The first problem of a design, read the way the report engine reads the bands of its data
// sections and compiles their expressions; `dataSets` are the names the report can use besides
// its own queries (none checked when the list is empty and the report has no queries), `scope`
// the functions expressions can call (any name is taken for one when it is null). Fields are
// not looked up: their data may not be open while designing. Empty when the design can run.
DesignProblem findDesignProblem(const Template& t, const QStringList& dataSets,
                                const script::Scope* scope = nullptr);

} // namespace platform::report
