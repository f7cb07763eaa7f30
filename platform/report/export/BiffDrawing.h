#pragma once
#include "platform/report/export/BiffRecords.h"

#include <QByteArray>
#include <QMap>
#include <QVector>

// Pictures of a BIFF8 workbook as OfficeArt drawings ([MS-ODRAW], [MS-XLS]): the PNG pictures
// once in the workbook's store (MSODRAWINGGROUP), each sheet's picture frames anchored to its
// cells (MSODRAWING and OBJ records).
namespace platform::report::biff {

class Drawing {
public:
    // A picture's corners: cell and offset, in 1/1024 of the column's width and 1/256 of the
    // row's height.
    struct Anchor {
        int column1 = 0, dx1 = 0, row1 = 0, dy1 = 0;
        int column2 = 0, dx2 = 0, row2 = 0, dy2 = 0;
    };
    // The picture's number in the store (from 1); `key` finds a picture stored before.
    int picture(int key, const QByteArray& png);
    void place(int sheet, int picture, const Anchor& anchor);
    bool isEmpty() const { return m_frames.isEmpty(); }

    void writeGroup(Stream& s) const;            // nothing without pictures
    void writeSheet(Stream& s, int sheet) const; // nothing when the sheet has none

private:
    struct Frame {
        int picture;
        Anchor anchor;
    };
    QMap<int, int> m_byKey;
    QVector<QByteArray> m_png;
    QVector<int> m_uses;
    QMap<int, QVector<Frame>> m_frames; // by sheet
};

} // namespace platform::report::biff
