#pragma once

#include <QHash>
#include <QString>

// Reads the version block that the build compiles into the executable: a table of
// "\StringFileInfo\<language><code page>\<key>" strings plus the translation pair.
class FileVersionInfo
{
public:
    // Reads the version block of the file; false when the file has none.
    bool Load(const QString &filePath);

    // The string under "\StringFileInfo\%1\%2" for the first language/code-page pair;
    // empty when nothing was loaded or the key is absent.
    QString QueryValue(const QString &key) const;

    // The first language/code-page pair as 8 hexadecimal digits ("040904b0").
    QString Translation() const { return m_strTranslation; }

private:
    bool ParseBlock(const QByteArray &data, int start);

    QHash<QString, QString> m_mapValues;
    QString m_strTranslation;
};
