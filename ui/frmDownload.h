// ﾌｧｲﾙ → JRDBからダウンロード...: the member's ID and password (saved in the desktop's
// keyring when asked), the race dates to fetch (this week's by default) and how many past
// years of yearly archives, then the fetch from JRDB's member area on a worker thread,
// under a progress dialog that names each file and its bytes and whose キャンセル stops the
// transfer without leaving a partial file. Everything new is imported in one import, and
// its summary is shown.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fetch/fetch.h"
#include "folder/appfolder.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QSpinBox;

namespace zenk {

class Dialogs;

// How many past years the dialog offers, and suggests the first time it is used.
inline constexpr int kMaxPastYears = 10;
inline constexpr int kFirstPastYears = 3;

class frmDownload : public QDialog {
public:
    // `settingsFile` keeps whether the dialog has been used (never the ID or password).
    frmDownload(QWidget* parent, Dialogs& dialogs, const AppFolder& folder, const QString& settingsFile);
    ~frmDownload() override;

    // ダウンロード: checks the fields, asks before yearly archives in a race day's busy
    // hours, fetches and shows the summary; the dialog closes when the fetch got as far as
    // the import. Nothing when no fetch started (a field missing, the question declined).
    std::optional<fetch::FetchSummary> Download();

    // The years of yearly archives asked, first and last; 0 and 0 for none.
    std::pair<int, int> pastYears() const;
    // Whether a fetch is running.
    bool running() const { return running_; }

    // The member area and the HTTP settings: JRDB's own unless a test points them at its
    // loopback server, with no pause and short timeouts.
    void setBaseUrl(const std::string& url) { baseUrl_ = url; }
    void setFetchOptions(const fetch::FetchOptions& options) { options_ = options; }
    // Whether it is a race day's busy hours now (fetch::InBusyHours unless a test says).
    void setBusyHours(std::function<bool()> busy) { busyHours_ = std::move(busy); }

    QLineEdit* txtUser;
    QLineEdit* txtPassword;
    QCheckBox* chkSave;          // 保存する: the desktop's keyring
    QDateEdit* dtpFrom;
    QDateEdit* dtpTo;
    QSpinBox* spnYears;          // 過去の年
    QLabel* lblYears;            // the years that stands for
    QLabel* lblStatus;           // what the keyring said, when worth saying
    QPushButton* cmdDownload;
    QPushButton* cmdClose;

protected:
    void reject() override;   // not while a fetch runs

private:
    struct Progress;
    bool credentials(fetch::Credentials& out);
    fetch::FetchSummary runFetch(const fetch::FetchRequest& request, const fetch::Credentials& credentials);
    void showProgress(QProgressDialog& dialog, Progress& progress);
    void showWarning(const QString& text);
    void keepCredentials(const fetch::FetchSummary& summary);
    void showSummary(const fetch::FetchSummary& summary);
    void setRunning(bool running);
    void showYears();

    Dialogs& dialogs_;
    AppFolder folder_;
    QString settingsFile_;
    std::string baseUrl_ = fetch::kDefaultBaseUrl;
    fetch::FetchOptions options_;
    std::function<bool()> busyHours_;
    bool running_ = false;
    bool warned_ = false;    // the fetch's warning is shown once
};

}  // namespace zenk
