/*
 * Collects a workbook's PNG pictures and their placements on sheets, then writes them as OfficeArt
 * records. picture() stores each distinct key once and numbers pictures from 1; place() adds a
 * frame to a sheet and counts that picture's uses. writeGroup belongs in the workbook globals and
 * writes the picture store with its use counts, plus one shape-id cluster per sheet that has
 * frames. writeSheet writes a sheet's drawing, with one OBJ record after each picture shape. Both
 * writers number sheets by their position in m_frames, so they must be called on the same,
 * unchanged set of frames.
 */
#include "platform/report/export/BiffDrawing.h"

#include <QCryptographicHash>

namespace platform::report::biff {

namespace {

// Each sheet's drawing gets its own block of 1024 shape ids. The n-th sheet with frames uses ids
// from n*1024.
constexpr int kShapesPerDrawing = 1024;

// An OfficeArt record: version and instance, type, then the data's length.
QByteArray art(int version, int instance, int type, const QByteArray& data, int length = -1)
{
    // The first word packs the version into the low 4 bits and the instance above them, so version
    // 0xF with instance 0 gives 0x000F. An explicit length is given for container heads that are
    // written before their children.
    Data d;
    d.u16(version | instance << 4).u16(type).u32(quint32(length < 0 ? data.size() : length));
    return d.take() + data;
}

} // namespace

// A key seen before returns its earlier number without storing the PNG again. The first new
// picture gets number 1, which indexes m_uses[0].
int Drawing::picture(int key, const QByteArray& png)
{
    auto it = m_byKey.constFind(key);
    if (it != m_byKey.constEnd())
        return *it;
    m_png.append(png);
    m_uses.append(0);
    m_byKey.insert(key, int(m_png.size()));
    return int(m_png.size());
}

void Drawing::place(int sheet, int picture, const Anchor& anchor)
{
    // The sheet's frame list is created on first use. picture must be a number returned by
    // picture(), since it indexes m_uses from 1.
    m_frames[sheet].append({picture, anchor});
    ++m_uses[picture - 1];
}

void Drawing::writeGroup(Stream& s) const
{
    // Pictures that were stored but never placed write nothing.
    if (m_frames.isEmpty())
        return;
    // Each sheet's drawing is its own cluster of shape ids.
    Data dgg;
    int shapes = 0;
    const int drawings = int(m_frames.size());
    // The highest id is (drawings+1)*1024 and there are drawings+1 clusters. For example, 2 sheets
    // give 3072 and 3.
    dgg.u32(quint32((drawings + 1) * kShapesPerDrawing)).u32(quint32(drawings + 1));
    for (const auto& frames : m_frames)
        shapes += int(frames.size()) + 1;
    dgg.u32(quint32(shapes)).u32(quint32(drawings));
    int dg = 1;
    for (const auto& frames : m_frames)
        dgg.u32(quint32(dg++)).u32(quint32(frames.size() + 2));
    QByteArray store;
    for (int i = 0; i < m_png.size(); ++i) {
        // The PNG's MD5 is used as its id, both inside the blip record and in its store entry.
        const QByteArray uid = QCryptographicHash::hash(m_png[i], QCryptographicHash::Md5);
        const QByteArray blip = art(0, 0x6E0, 0xF01E, uid + QByteArray(1, char(0xFF)) + m_png[i]);
        Data bse;
        // The store entry records the size of the whole blip record and how many frames use this
        // picture.
        bse.u8(6).u8(6).bytes(uid).u16(0xFF).u32(quint32(blip.size())).u32(quint32(m_uses[i])).u32(0)
            .u8(0).u8(0).u8(0).u8(0);
        store += art(2, 6, 0xF007, bse.take() + blip);
    }
    const QByteArray container =
        art(0xF, 0, 0xF000, art(0, 0, 0xF006, dgg.take()) + art(0xF, int(m_png.size()), 0xF001, store));
    s.record(kMsoDrawingGroup, container);
}

void Drawing::writeSheet(Stream& s, int sheet) const
{
    const auto it = m_frames.constFind(sheet);
    if (it == m_frames.constEnd())
        return;
    const QVector<Frame>& frames = *it;
    // The drawing number comes from the sheet's position among the sheets with frames, not from
    // the sheet number. With frames on sheets 0 and 2, sheet 2 is drawing 2 and its first shape id
    // is 2048.
    const int dg = int(std::distance(m_frames.constBegin(), it)) + 1;
    const int firstShape = dg * kShapesPerDrawing;

    // Each picture's shape container, then the group's, then the containers around them.
    QVector<QByteArray> shapes;
    for (int i = 0; i < frames.size(); ++i) {
        const Anchor& a = frames[i].anchor;
        Data fsp;
        // Pictures take ids firstShape+1 onwards, because the group shape takes firstShape itself.
        fsp.u32(quint32(firstShape + 1 + i)).u32(0xA00); // has an anchor and a shape type
        Data opt;
        opt.u16(0x4104).u32(quint32(frames[i].picture)); // the picture in the store
        Data anchor;
        anchor.u16(0).u16(a.column1).u16(a.dx1).u16(a.row1).u16(a.dy1).u16(a.column2).u16(a.dx2).u16(a.row2).u16(a.dy2);
        shapes.append(art(0xF, 0, 0xF004,
                          art(2, 75, 0xF00A, fsp.take()) + art(3, 1, 0xF00B, opt.take()) +
                              art(0, 0, 0xF010, anchor.take()) + art(0, 0, 0xF011, QByteArray())));
    }
    Data groupFsp;
    groupFsp.u32(quint32(firstShape)).u32(0x5); // the group and the sheet's top shape
    const QByteArray group =
        art(0xF, 0, 0xF004, art(1, 0, 0xF009, QByteArray(16, '\0')) + art(2, 0, 0xF00A, groupFsp.take()));
    // The heads are written before the shapes, which follow in separate MSODRAWING records, so
    // their lengths must count the group and every shape container up front.
    int shapesLength = int(group.size());
    for (const QByteArray& sh : shapes)
        shapesLength += int(sh.size());
    Data fdg;
    // Shape count is frames plus the group; the last id is firstShape plus the frame count.
    fdg.u32(quint32(frames.size() + 1)).u32(quint32(firstShape + frames.size()));
    const QByteArray fdgRecord = art(0, dg, 0xF008, fdg.take());
    const QByteArray spgrHead = art(0xF, 0, 0xF003, QByteArray(), shapesLength);
    const QByteArray dgHead =
        art(0xF, 0, 0xF002, QByteArray(), int(fdgRecord.size() + spgrHead.size()) + shapesLength);

    // The first record holds the drawing's start and the first picture; each picture's OBJ
    // record follows its shape.
    for (int i = 0; i < shapes.size(); ++i) {
        s.record(kMsoDrawing, i == 0 ? dgHead + fdgRecord + spgrHead + group + shapes[i] : shapes[i]);
        Data obj;
        // Object ids count from 1 within each sheet, in frame order.
        obj.u16(0x15).u16(0x12).u16(8).u16(i + 1).u16(0x6011).u32(0).u32(0).u32(0); // common: a picture
        obj.u16(0x07).u16(0x02).u16(0xFFFF);                                          // clipboard format
        obj.u16(0x08).u16(0x02).u16(0x0001);                                          // picture flags
        obj.u32(0);                                                                   // end
        s.record(kObj, obj);
    }
}

} // namespace platform::report::biff
