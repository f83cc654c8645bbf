#pragma once
// The small byte readings that the own-tag readers of every container share: big-endian sizes,
// bytes handed to TagLib, and TagLib's strings back as Qt's. Apart so each container's reader can
// live in a file of its own without writing them twice.
#include <QByteArray>
#include <QString>

#include <taglib/tbytevector.h>
#include <taglib/tstring.h>

namespace owntags {

inline quint32 be32(const char *p)
{
    const auto b = [p](int i) { return quint32(static_cast<unsigned char>(p[i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

inline TagLib::ByteVector vector(const QByteArray &bytes)
{
    return TagLib::ByteVector(bytes.constData(), uint(bytes.size()));
}

inline QString text(const TagLib::String &s)
{
    return QString::fromUtf8(s.toCString(true));
}

} // namespace owntags
