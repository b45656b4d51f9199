// What the engine asks of whoever runs it: a window, the command line, a test.
#pragma once

#include <string>

namespace zenk {

enum class MessageIcon { Information, Exclamation, Critical, Question };

// The application title that message boxes carry unless a caller names another.
inline constexpr char16_t kAppTitle[] = u"Ｚ！ for Windows95";

class Host {
public:
    virtual ~Host() = default;
    // The progress panel of the prediction dialog (progressPanel).
    virtual void setProgress(const std::u16string& text) = 0;
    virtual std::u16string progress() const = 0;
    // A message box with an OK button. In the window it waits for the user.
    virtual void message(const std::u16string& text, const std::u16string& title,
                         MessageIcon icon) = 0;
    // Lets pending window events run; called once per race.
    virtual void processEvents() {}
    // Something the user should know about a run that went on (its tables are thin). It
    // does not wait: the command line prints it on standard error, the window shows what a
    // batch of runs said once the batch is over. Dropped by default.
    virtual void remark(const std::u16string& /*text*/) {}
};

// A host that shows nothing; for benchmarks and callers that do not care.
class SilentHost : public Host {
public:
    void setProgress(const std::u16string& text) override { text_ = text; }
    std::u16string progress() const override { return text_; }
    void message(const std::u16string&, const std::u16string&, MessageIcon) override {}

private:
    std::u16string text_;
};

}  // namespace zenk
