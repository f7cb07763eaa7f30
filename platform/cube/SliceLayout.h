#pragma once
#include "platform/cube/SliceSettings.h"

#include <QByteArray>
#include <QString>

// The slice layout file (".MDS"): UTF-8 text, one statement a line, fields named by their
// column names. Lines starting with '#' are comments; texts are in double quotes with \" \\ \n
// and \t escapes.
//
//   # Layout de cubo de decisão
//   cube-slice-layout 1
//   grand-totals rows=on columns=on
//   auto-filter on
//   column-width 100
//   row-height 20
//   field "REGIAO" rows totals=on sort=label order=asc
//   field "CAT" columns totals=on sort=measure:0 order=desc
//   field "CLIENTE" filter totals=on sort=label order=asc
//   hide "CLIENTE" "Armazém Central"
//   measure "VALOR" sum ""
//   measure "" count "Vendas"
//
// Fields appear in level order inside their area; "hide" names a value key (valueKey) that
// the field's value list leaves unticked.
namespace platform::cube {

constexpr int kSliceLayoutVersion = 1;

struct SliceLayoutRead {
    bool ok = false;
    QString error; // Portuguese, for the user
    SliceSettings settings;
};

QString writeSliceLayout(const SliceSettings& settings);
SliceLayoutRead readSliceLayout(const QByteArray& bytes);

} // namespace platform::cube
