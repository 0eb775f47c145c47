/*
 * When VELTRANO_TEST_SAVE names a file, StartTestHook has the main form, once its event loop runs,
 * either fill test data or upload the items named in VELTRANO_TEST_UPLOAD, then write the item
 * files and exit with 1 if any step failed. Messages go to stderr through a local operator that
 * answers every question No.
 */
#include "testhook.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

#include "mainform.h"
#include "session/sessions.h"
#include "text/operator.h"

namespace {

// Messages go to stderr; nothing waits for an answer.
class TStderrOperator : public IOperator {
  public:
    void ShowProgress() override {}
    void CloseProgress() override {}
    void ShowStatus(bool error, const QString &text) override {
        if (error) Error(text);
    }
    void SetTotal(int) override {}
    void SetProgress(int) override {}
    TProgressState ProgressState() const override { return TProgressState::Running; }
    void WaitForOperator() override {}
    void Information(const QString &text) override { Error(text); }
    void Error(const QString &text) override {
        std::fprintf(stderr, "veltrano: %s\n", text.toLocal8Bit().constData());
    }
    TAnswer Question(const QString &, bool) override { return TAnswer::No; }
};

}  // namespace

bool StartTestHook(TMainForm &form) {
    const QString path = qEnvironmentVariable("VELTRANO_TEST_SAVE");
    if (path.isEmpty()) return false;
    // A zero-delay timer defers the work to the event loop; form is captured by reference, so it
    // must outlive the loop.
    QTimer::singleShot(0, &form, [&form, path] {
        // Static, so the seams handed to the form outlive this lambda.
        static TStderrOperator messages;
        TDocumentController &document = form.Document();
        TSessionController &sessions = form.Sessions();
        form.SetItemSeams(&messages, document.Dialogs());
        bool ok = true;
        const QStringList upload =
            qEnvironmentVariable("VELTRANO_TEST_UPLOAD").split(',', Qt::SkipEmptyParts);
        if (upload.isEmpty()) {
            document.FillTestData();
        } else {
            TUploadItems items;
            for (const TUploadItemInfo &info : UploadItemTable)
                if (upload.contains(QLatin1String(info.CliName))) items.insert(info.Item);
            // The whole PLU table, as the command line reads it.
            const TUploadRequest request{items, {1, sessions.Transfers().State().Model.PLUCount}};
            ok = sessions.RunSession([&] { return sessions.Upload(request).Ok(); });
            if (!ok) messages.Error("the upload failed");
        }
        // The && skips writing after a failed upload.
        ok = ok && document.WriteItemFiles(QFileInfo(path).absoluteFilePath());
        QCoreApplication::exit(ok ? 0 : 1);
    });
    return true;
}
