#include "predict/runstate.h"

#include "text/text.h"

namespace zenk {

void RunState::clearWorkingArrays() {
    draws = {};
    order = {};
    winCount = {};
    top2Count = {};
    pairCount = {};
    pairKeys = {};
    pairHits = {};
}

std::u16string FolderBusyText(const std::string& appFolder) {
    return u"このフォルダーでは別の予想か取り込みが実行中です。終わってからもう一度実行してください。\n" +
           FromUtf8(appFolder);
}

}  // namespace zenk
