#pragma once

#include <QDate>
#include <QSize>
#include <QString>

namespace mevo {

// What a name template can put into an output's name.
struct NameFields {
    QString source;  // the source's full path; {name} is its base name, {sku} its product code
    int number = 0;  // {n}, {n:4}: the running number, counted from 1 (the list position + 1)
    QSize size;      // {w}, {h}: the output's size in pixels (nothing for an invalid size)
    QString profile; // {profile}
    QDate date;      // {date}: yyyyMMdd (nothing for an invalid date)
};

// Expands a name template into a file name without its extension. The fields: {name} (the
// source's file name without its last "." and what follows, as renaming off names it),
// {n} and {n:K} (zero-padded to K digits, K from 1 to 9; a longer number is never cut),
// {w}, {h}, {profile}, {date}, {sku} (the base name up to the first "_" or "-"; the whole
// base name when it has neither). Field names are read without regard to case; anything
// else in braces stays as it is. Characters a file name cannot hold ("/", NUL, control
// characters, and the ones Windows file systems refuse: \ : * ? " < > |) become "_"; an
// empty result, and "." or "..", become "_". A result longer than kLongestTemplateName
// bytes of UTF-8 is cut at a character's end, so that the extension and a clash's "_2"
// still fit the file system's 255 bytes.
QString expandNameTemplate(const QString& nameTemplate, const NameFields& fields);

// Why a template cannot be used, in words naming the first unknown or malformed field
// ("{nr}", "{n:x}"); empty when every field in braces is one of the above.
QString nameTemplateProblem(const QString& nameTemplate);

inline constexpr int kLongestTemplateName = 200;

} // namespace mevo
