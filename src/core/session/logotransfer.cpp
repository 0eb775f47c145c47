/*
 * Turns a picture file into a logo record, keeps that record as a file in the program folder, and
 * later sends that file to the register. ConvertLogoFile reports every failure to the operator and
 * only fills the record on success; StageLogo writes it atomically to LogoFilePath. DownloadLogo
 * reads the staged file back, checks its size before any talking, then writes it block by block
 * inside its own bracket, block numbers chosen by the logo kind.
 */
#include "logotransfer.h"

#include <QFile>

#include "link/linkengine.h"
#include "session/programstate.h"
#include "session/transferbracket.h"
#include "text/helpers.h"
#include "text/operator.h"
#include "text/savefile.h"

TDownloadRequest LogoDownload(TLogoKind kind) {
    TDownloadRequest request;
    request.Items = {TDownloadItem::Logo};
    request.Logo = kind;
    return request;
}

bool ConvertLogoFile(const TProgramState &state, const QString &path, IOperator &op,
                     QByteArray &record) {
    const TMessageTexts &t = state.Texts.MessageTexts;
    QByteArray picture;
    QString error;
    qint64 size = 0;
    switch (ReadPictureFile(path, picture, &error, &size)) {
        // Each outcome of ReadPictureFile has its own message; only Read goes on.
        case TPictureFile::Missing:
            op.Error(t.sFileMissing);
            return false;
        case TPictureFile::Invalid:
            // Empty, or too large: then say the limit and the file's size.
            op.Error(size > MaxLogoPictureSize
                         ? t.sInvalidFile + '\n' +
                               t.sLogoPictureTooLarge.arg(QString::number(MaxLogoPictureSize), path,
                                                          QString::number(size))
                         : t.sInvalidFile);
            return false;
        case TPictureFile::Unreadable:
            op.Error(t.sLogoNotRead.arg(path, error));
            return false;
        case TPictureFile::Read:
            break;
    }
    TLogoProblem problem;
    // When conversion fails, the problem kind picks the message: missing pixel bytes, a picture
    // too tall, or a reader error.
    if (LogoFromPicture(picture, record, problem)) return true;
    if (problem.What == TLogoProblem::CutShort)
        op.Error(t.sLogoPixelsMissing.arg(
            path, QString::number(problem.Width), QString::number(problem.Height),
            QString::number(problem.PixelBytes), QString::number(problem.PresentBytes)));
    else if (problem.What == TLogoProblem::TooTall)
        op.Error(Fill(t.sLogoTooTall, path, problem.Height, problem.Width, problem.MaxHeight));
    else
        op.Error(t.sLogoNotRead.arg(path, problem.ReaderError));
    return false;
}

QString LogoFilePath(const TProgramState &state) {
    return state.ProgramDir + LogoFileName;
}

bool StageLogo(const TProgramState &state, const QByteArray &record, IOperator &op) {
    QString error;
    if (SaveFileAtomically(LogoFilePath(state), record, &error)) return true;
    op.Error(state.Texts.MessageTexts.sLogoNotSaved.arg(LogoFilePath(state), error));
    return false;
}

TLinkResult DownloadLogo(TTransferContext &c) {
    const TMessageTexts &t = c.State.Texts.MessageTexts;
    const QString path = LogoFilePath(c.State);
    QFile f(path);
    // A logo has at most 256 blocks; one byte more tells a file that is too long.
    QByteArray record;
    // A missing file fails to open, which sets an error, and is reported below.
    if (f.open(QIODevice::ReadOnly)) record = f.read(logorecord::MaxSize + 1);
    if (f.error() != QFileDevice::NoError) {
        c.Operator.Error(t.sFileNotRead.arg(path, f.errorString()));
        return TLinkResult::Failed;
    }
    if (record.size() > logorecord::MaxSize) {
        c.Operator.Error(t.sFileNotRead.arg(path, t.sLogoTooLarge.arg(logorecord::MaxSize)));
        return TLinkResult::Failed;
    }
    // An empty staged file sends nothing and opens no session.
    if (record.isEmpty()) return TLinkResult::Ok;

    // The bracket opens only after the file checks, so a bad file never starts a session.
    if (const TLinkResult r = OpenOwnBracket(c); r != TLinkResult::Ok) return r;
    const TLogoKind kind = c.Logo;
    const int blocks = LogoBlockCount(record.size());
    c.Operator.SetTotal(blocks);
    for (int i = 0; i < blocks; ++i) {
        // The first block that fails returns its result at once and the remaining blocks are not
        // sent.
        if (const TLinkResult r = c.Link.WriteBlock(logocmd::Write, LogoBlockNumber(i, kind),
                                                    TBlockData::Nth(record, i));
            r != TLinkResult::Ok)
            return r;
        c.Operator.SetProgress(i + 1);
    }
    return CloseOwnBracket(c);
}
