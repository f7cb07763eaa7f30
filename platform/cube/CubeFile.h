#pragma once
#include "platform/cube/Cube.h"

#include <QByteArray>
#include <QString>

// The cube file: a cube's rows and a slice layout text in one binary file of ours.
//   "GRCUBE" 0x00 version(u8)  layout(u32 length + UTF-8)  columns(u32)  rows(u32)
//   per column: name(u32 length + UTF-8) type(u8) then per row a null mark (u8) and, when not
//   null, the value: i64 (integers, booleans, dates as julian days, times and date-times in
//   ms), f64 (fractions) or u32 length + bytes (texts in UTF-8, blobs). Little-endian.
namespace platform::cube {

QByteArray encodeCubeFile(const Cube& cube, const QString& layoutText);
// False with a Portuguese message when the bytes are not a cube file of a version we read.
bool decodeCubeFile(const QByteArray& bytes, std::vector<Cube::ColumnData>* columns, QString* layoutText,
                    QString* error);

bool writeCubeFile(const QString& path, const Cube& cube, const QString& layoutText, QString* error);
bool readCubeFile(const QString& path, std::vector<Cube::ColumnData>* columns, QString* layoutText, QString* error);

} // namespace platform::cube
