#pragma once

#include <QDate>
#include <QSize>
#include <QString>

namespace mevo {

// What a name template can put into an output's name.
struct NameFields {
    QString source;   // the source's full path; {name} is its base name, {sku} its product code
    int number = 0;   // {n}, {n:4}: the running number (the list position)
    QSize size;       // {w}, {h}: the output's size in pixels
    QString profile;  // {profile}
    QDate date;       // {date}: yyyyMMdd
};

// Expands a name template into a file name without its extension. The fields: {name},
// {n} and {n:K} (zero-padded to K digits), {w}, {h}, {profile}, {date}, {sku} (the base name
// up to the first "_" or "-"). Characters a file name cannot hold ("/", NUL, control
// characters, and the ones Windows file systems refuse: \ : * ? " < > |) become "_"; an empty
// result becomes "_".
QString expandNameTemplate(const QString& nameTemplate, const NameFields& fields);

} // namespace mevo
