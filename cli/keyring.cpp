#include "keyring.h"

#include <dlfcn.h>
#include <string.h>
#include <unistd.h>

#include "common.h"
#include "text/text.h"

namespace zenk::cli {

namespace {

// How long a keyring that asks the user to unlock it is waited for.
constexpr unsigned kPatienceSeconds = 60;

// The module's entry point (keyringmodule.cpp).
using TakeEntry = void (*)(void* context, const char* user, unsigned long userSize, const char* password,
                           unsigned long passwordSize);
using ReadKeyring = int (*)(TakeEntry take, void* context, unsigned patienceSeconds, char* problem,
                            unsigned problemSize);

struct Entry {
    std::optional<fetch::Credentials> credentials;
};

void Take(void* context, const char* user, unsigned long userSize, const char* password, unsigned long passwordSize) {
    // Sized before the bytes go in, so that no shorter buffer with a copy is left behind.
    std::string secret;
    secret.reserve(passwordSize + 1);
    secret.assign(password, passwordSize);
    static_cast<Entry*>(context)->credentials.emplace(std::string(user, userSize), std::move(secret),
                                                      fetch::CredentialSource::Keyring);
    // A short text moves by copy: what stays in its own buffer goes too.
    explicit_bzero(secret.data(), secret.capacity());
}

std::optional<fetch::Credentials> Read(void* handle, const std::string& module, std::u16string& problem) {
    auto read = reinterpret_cast<ReadKeyring>(::dlsym(handle, "zenk_keyring_read"));
    if (!read) {
        problem = u"キーリングを読む部品が壊れています: " + FromUtf8(module);
        return std::nullopt;
    }
    Entry entry;
    char message[1024] = {};
    read(&Take, &entry, kPatienceSeconds, message, sizeof message);
    problem = FromUtf8(message);
    // The module stays loaded: Qt does not unload cleanly, and the process ends soon.
    return std::move(entry.credentials);
}

}  // namespace

std::optional<fetch::Credentials> KeyringCredentials(std::u16string& problem) {
    problem.clear();
    std::string module;
    void* handle = LoadModule("zenk-cli-keyring.so", module);
    // A build without the window has no keyring module, and nothing saved in a keyring.
    if (!handle) {
        if (::access(module.c_str(), F_OK) == 0) {
            const char* why = ::dlerror();
            problem = u"キーリングを読む部品を読み込めません: " + FromUtf8(module) + u"\n" + FromUtf8(why ? why : "");
        }
        return std::nullopt;
    }
    return Read(handle, module, problem);
}

std::optional<fetch::Credentials> KeyringCredentialsFrom(const std::string& modulePath, std::u16string& problem) {
    problem.clear();
    void* handle = ::dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        problem = u"キーリングを読む部品を読み込めません: " + FromUtf8(modulePath) + u"\n" + FromUtf8(why ? why : "");
        return std::nullopt;
    }
    return Read(handle, modulePath, problem);
}

}  // namespace zenk::cli
