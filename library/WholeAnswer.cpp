#include "WholeAnswer.h"

#include "Plugin.h"

namespace valdrin {
namespace {

constexpr const char pluginId[] = "valdrin-whole-answer";

struct Watch {
    int (*finalReceive)(soap*);  // the context's own callback, if any
    bool answerEnded;
};

// Called by the toolkit once an answer has been read to its end.
int noteAnswerEnded(soap* context) {
    Watch* watch = pluginData<Watch>(context, pluginId);
    watch->answerEnded = true;
    return watch->finalReceive ? watch->finalReceive(context) : SOAP_OK;
}

}  // namespace

int watchForWholeAnswer(soap& context) {
    if (!pluginData<Watch>(&context, pluginId)) {
        if (registerPlugin(context, pluginId, Watch{context.fpreparefinalrecv, false}))
            return context.error;
        context.fpreparefinalrecv = noteAnswerEnded;
    }
    pluginData<Watch>(&context, pluginId)->answerEnded = false;
    return SOAP_OK;
}

bool gotWholeAnswer(soap& context) {
    const Watch* watch = pluginData<Watch>(&context, pluginId);
    return watch && watch->answerEnded;
}

}  // namespace valdrin
