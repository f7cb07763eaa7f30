#pragma once
#include "platform/dataset/RowStore.h"

#include <QString>

#include <memory>

namespace platform::detail {

// A compiled filter text: comparisons (= <> != < > <= >= LIKE, IS [NOT] NULL) of fields
// (bare or [bracketed] names) with 'quoted texts', numbers or NULL, joined by AND / OR / NOT
// and parentheses. Texts compare case-sensitively; a constant is read in the field's type.
class FilterExpr {
public:
    virtual ~FilterExpr() = default;
    // Raises platform::Exception on a text it cannot read or an unknown field.
    static std::shared_ptr<FilterExpr> compile(const QString& text, const RowStore& store);
    virtual bool eval(const RowStore& store, int slot) const = 0;
};

} // namespace platform::detail
