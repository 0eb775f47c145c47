#pragma once
// Windows-1250, the character set of the register's letters and of every file
// that moves between this program and a Windows PC. In memory texts are QString;
// they are converted at every byte boundary.

#include <QByteArray>
#include <QChar>
#include <QString>

namespace cp1250 {

// The Unicode character of a Windows-1250 byte. The five bytes the code page
// leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98) map to the C1 controls of the
// same value, as Windows does, so that any byte survives a round trip.
QChar ToUnicode(unsigned char b);

// The byte of a character; false when Windows-1250 has no such character.
bool FromUnicode(QChar c, unsigned char &b);

inline bool CanEncode(QChar c) {
    unsigned char b;
    return FromUnicode(c, b);
}

QString Decode(const QByteArray &bytes);
QString Decode(const char *bytes, int length);

// Encodes a text; a character that cannot be held becomes '?' and, when
// `ok` is given, it is set to false.
QByteArray Encode(const QString &text, bool *ok = nullptr);

// True when every character of the text can be written in Windows-1250.
bool CanEncode(const QString &text);

}  // namespace cp1250
