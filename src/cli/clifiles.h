#pragma once
// The files named on veltrano-cli's command line. Each is checked before the
// register is called, so that a run which could not keep its result sends
// nothing; and the report is written so that a failed write is an error, never
// an empty or cut file.
//
// Every function returns why it cannot do its work, or an empty text when it
// can (did).

#include <QByteArray>
#include <QString>

// An output file of the command line (export, --out, dump --out). A regular
// file, or a new one, is saved atomically: it is replaced only when the whole
// text is on the disk. "-" is the standard output; a device or a pipe is
// written directly and stays what it is.
QString ReportFileProblem(const QString &path);
QString WriteReportFile(const QString &path, const QByteArray &bytes);

// Data on stdout, flushed, so that a full disk behind it is seen.
QString WriteStdout(const QByteArray &bytes);

// The trace file of --trace: it must open for appending.
QString TraceFileProblem(const QString &path);

// A file of an item set to be read: a regular file. A device, a pipe or a
// folder would be read for ever or not at all.
QString ItemFileReadProblem(const QString &path);

// A file of an item set to be saved: a regular file or a new one, in a folder
// that takes it.
QString ItemFileSaveProblem(const QString &path);
