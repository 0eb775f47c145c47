/*
 * Handles the dump, program and passwd commands, and the service password check that other
 * commands call. Option values and local files are checked first and refused with status 2 before
 * any session starts. The register work runs through run.InWorker, with a TServiceSessions built
 * on the worker's state, link and operator. Afterwards cancellation is looked at before the
 * result, and a failed result goes to run.Failed. Secrets go through CheckGiven, which takes them
 * from a file option or the terminal and compares them with the stored one.
 */
#include "servicecommands.h"

#include <QDir>
#include <cstdio>

#include "clicommand.h"
#include "clifiles.h"
#include "secretinput.h"
#include "session/programstate.h"
#include "session/servicesessions.h"
#include "settings/servicepassword.h"
#include "terminaloperator.h"
#include "text/helpers.h"
#include "text/outputfile.h"

namespace {

void Say(const QString &text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Prefixes each refusal with the program name on stderr. Status 2 is the default for problems with
// the command line or its files; passwd passes 1 when saving fails.
int Refuse(const QString &why, int status = 2) {
    Say("veltrano-cli: " + why);
    return status;
}

// A secret from its file option or, without one, typed at the terminal.
bool GetSecret(const QString &file, const QString &prompt, QString &answer, QString &why) {
    // A file option wins: the terminal is never asked when one is given, even if that file cannot
    // be read.
    if (!file.isEmpty()) {
        if (ReadSecretFile(file, answer, why)) return true;
        why = file + ": " + why;
        return false;
    }
    if (ReadSecretFromTerminal(prompt, answer, why)) return true;
    return false;
}

// The check of a secret; 0 when it matches, otherwise the exit status.
int CheckGiven(const TProgramState &state, TSecret secret, const QString &file,
               const QString &prompt, const QString &nothingDone) {
    QString answer, why;
    const QString name = SecretName(secret);
    // The message names the file option that fits this secret, so the user can retry from a
    // script.
    if (!GetSecret(file, prompt, answer, why)) {
        const QString option =
            secret == TSecret::AccessCode ? "--access-code-file" : "--password-file";
        return Refuse(QString("cannot read the %1: %2 (%3 FILE gives it from a file)")
                          .arg(name, why, option));
    }
    // Broken refuses at once, with a text naming the settings file and the secret's key; NoMatch
    // falls through to the refusal below.
    switch (CheckSecret(state.SettingsPath(), secret, answer)) {
        case TSecretCheck::Match:
            return 0;
        case TSecretCheck::Broken:
            return Refuse(state.Texts.MessageTexts.sSecretBroken.arg(name, state.SettingsPath(),
                                                                     SecretKey(secret)));
        case TSecretCheck::NoMatch:
            break;
    }
    // `nothingDone` tells the user what the command left undone, for example "nothing was sent.".
    return Refuse(QString("the %1 is not right; %2").arg(name, nothingDone));
}

}  // namespace

int HandleDump(TCliRun &run) {
    const QString outFile = run.Value(TCliOpt::Out);
    TDumpRange range;
    // Defaults are page 0, 8 pages and the rom area.
    QString base =
        run.Has(TCliOpt::Base) ? run.Value(TCliOpt::Base).trimmed() : QStringLiteral("0");
    // An optional 0x prefix is dropped, then every remaining character must be a hex digit. For
    // example "0x1A" gives page 26, and "-1" is refused.
    if (base.startsWith("0x", Qt::CaseInsensitive)) base = base.mid(2);
    bool baseOk = !base.isEmpty(), countOk = false;
    for (QChar c : base) baseOk = baseOk && QString("0123456789abcdefABCDEF").contains(c);
    // toInt can still fail on a digit string too long for int, which leaves baseOk false.
    range.BasePage = baseOk ? base.toInt(&baseOk, 16) : 0;
    const QString count =
        run.Has(TCliOpt::Count) ? run.Value(TCliOpt::Count).trimmed() : QStringLiteral("8");
    range.PageCount = count.toInt(&countOk, 10);
    const QString area =
        run.Has(TCliOpt::Area) ? run.Value(TCliOpt::Area).trimmed().toLower() : "rom";
    // Errors are reported only after all three options are read, in the order base, count, area;
    // range limits beyond the syntax are left to DumpRangeProblem.
    if (!baseOk) return Refuse("--base: a page number in hexadecimal, 0 .. FFFF");
    if (!countOk) return Refuse("--count: a number of pages");
    if (area != "rom" && area != "ram") return Refuse("--area: rom or ram");
    range.Area = area == "ram" ? 1 : 0;
    if (const QString why = DumpRangeProblem(range); !why.isEmpty()) return Refuse(why);

    // Without --out the names come from DefaultDumpFiles for the state; with it, both names are
    // derived from the given file.
    const TDumpFiles files =
        outFile.isEmpty() ? DefaultDumpFiles(run.State) : DumpFilesFor(outFile);
    // An empty listing name is skipped here, and the message below then says no listing was
    // written. Both files are checked before the port opens.
    for (const QString &f : {files.Binary, files.Listing})
        if (const QString why = f.isEmpty() ? QString() : ReportFileProblem(f); !why.isEmpty())
            return Refuse("cannot write " + f + ": " + why);

    const TSessionResult result =
        run.InWorker([&](TProgramState &s, TLinkEngine &link, IOperator &op, TSessions &) {
            return TServiceSessions(s, link, op).MemoryDump(range, files);
        });
    // Cancellation is checked first, so a cancelled run returns ExitCancelled even when the result
    // also reports a failure.
    if (run.Cancelled()) return ExitCancelled;
    if (!result.Ok()) return run.Failed(result, {});
    // The base page prints in upper-case hex and "page" takes an s unless the count is 1. For
    // example --base 1a --count 1 gives "1 page of ROM from page 1A".
    if (!run.Quiet())
        Say(Fill(QString("Wrote %1 (%2 page%3 of %4 from page %5) %6"),
                 IsStandardOutputName(files.Binary) ? QStringLiteral("stdout")
                                                    : QDir::toNativeSeparators(files.Binary),
                 range.PageCount, range.PageCount == 1 ? "" : "s", range.Area ? "RAM" : "ROM",
                 QString::number(range.BasePage, 16).toUpper(),
                 files.Listing.isEmpty()
                     ? QStringLiteral("without a listing (none beside a device or pipe)")
                     : "and the listing " + QDir::toNativeSeparators(files.Listing)));
    return 0;
}

int HandleProgram(TCliRun &run) {
    const QString file = run.Args[1];
    // The access code is checked before the file is read, so a wrong code refuses with nothing
    // read and nothing sent.
    if (const int status =
            CheckGiven(run.State, TSecret::AccessCode, run.Value(TCliOpt::AccessCodeFile),
                       "Access code: ", "nothing was sent.");
        status != 0)
        return status;
    // The file's own problems are the run's (status 2), before the port opens.
    TProgramFile checked;
    if (const QString why =
            ReadProgramFile(file, run.State.UpdatePage, run.State.Texts.MessageTexts, checked);
        !why.isEmpty())
        return Refuse(why);

    // --yes lets Confirm answer yes with no terminal. TransferStarted is set only after the code
    // and file checks, so a refused run is not marked as a transfer.
    run.Operator.AssumeYes = run.Has(TCliOpt::Yes);
    run.Transfer.Items << "program";
    run.Transfer.Detail = QFileInfo(file).fileName();
    run.TransferStarted = true;
    const TSessionResult result =
        run.InWorker([&](TProgramState &s, TLinkEngine &link, IOperator &op, TSessions &) {
            return TServiceSessions(s, link, op).ProgramDownload(file);
        });
    if (run.Cancelled()) return ExitCancelled;
    // A No at the confirmation gives status 1 and is noted in the transfer detail, for example
    // "prog.bin: not confirmed, nothing sent".
    if (run.Operator.Declined) {
        run.Transfer.Detail += ": not confirmed, nothing sent";
        Say("Nothing was sent. (--yes sends without asking.)");
        return 1;
    }
    if (!result.Ok()) return run.Failed(result, {});
    if (!run.Quiet())
        Say(Fill(QString("Sent the program: %1 blocks from page %2, sum %3."), checked.BlockCount,
                 checked.FirstPage, QString("%1").arg(checked.Sum, 4, 16, QChar('0')).toUpper()));
    return 0;
}

int HandlePasswd(TCliRun &run) {
    const QString which = run.Args[1].toLower();
    if (which != "service" && which != "access")
        return Refuse(
            "passwd: say which, service (the service password) or access (the access "
            "code)");
    const TSecret secret = which == "access" ? TSecret::AccessCode : TSecret::ServicePassword;
    const QString name = SecretName(secret);
    // Each secret has its own file option: the other one would be ignored.
    if (secret == TSecret::AccessCode && run.Has(TCliOpt::PasswordFile))
        return Refuse(
            "--password-file is for passwd service; the access code comes with "
            "--access-code-file");
    if (secret == TSecret::ServicePassword && run.Has(TCliOpt::AccessCodeFile))
        return Refuse(
            "--access-code-file is for passwd access; the service password comes with "
            "--password-file");
    const QString currentFile =
        run.Value(secret == TSecret::AccessCode ? TCliOpt::AccessCodeFile : TCliOpt::PasswordFile);
    // The current value must match before a new one is read; it comes from the same file option
    // that was checked above.
    if (const int status = CheckGiven(run.State, secret, currentFile, "Current " + name + ": ",
                                      "nothing was changed.");
        status != 0)
        return status;

    QString value, why;
    // --new-file gives the new value in one read; at the terminal it is typed twice, and both must
    // be equal.
    if (run.Has(TCliOpt::NewFile)) {
        if (!ReadSecretFile(run.Value(TCliOpt::NewFile), value, why))
            return Refuse(run.Value(TCliOpt::NewFile) + ": " + why);
    } else {
        QString repeat;
        // The second prompt appears only if the first read succeeded (short-circuit ||), and `why`
        // holds the reason from whichever read failed.
        if (!ReadSecretFromTerminal("New " + name + ": ", value, why) ||
            !ReadSecretFromTerminal("New " + name + " again: ", repeat, why))
            return Refuse("cannot read the new " + name + ": " + why +
                          " (--new-file FILE gives it from a file)");
        if (value != repeat)
            return Refuse("the two new " + name + "s differ; nothing was changed.");
    }
    if (const QString problem = NewSecretProblem(value); !problem.isEmpty())
        return Refuse("the new " + name + " cannot be used: " + problem + ".");
    // Only a failed save gets status 1; every other refusal in passwd is 2.
    if (!SetSecret(run.State.SettingsPath(), secret, value, &why))
        return Refuse(
            "the " + name + " could not be saved in " + run.State.SettingsPath() + ": " + why, 1);
    if (!run.Quiet()) Say("The " + name + " has been changed.");
    return 0;
}

int RequireServicePassword(const TProgramState &state, const QString &passwordFile) {
    return CheckGiven(state, TSecret::ServicePassword, passwordFile,
                      "Service password: ", "nothing was sent.");
}
