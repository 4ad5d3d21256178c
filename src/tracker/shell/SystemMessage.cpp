/*
 * Looks a numbered message up in a fixed table and runs it as a modal box. The number is the table
 * index, so both lookups check its range, and show takes a null caption as the sign to open
 * nothing.
 */
#include "shell/SystemMessage.h"

#include "core/KwString.h"
#include "panels/KwModalDialog.h"

namespace {

// Rows must keep the order of the Messages enum: RestartNeeded is 2, so its notice is the third
// row.
const struct
{
    const char* caption;
    const char* text;
} messages[] = {
    {"Error", "Sound driver initialization failed. Try different settings or driver."},
    {"Error", "The video mode you've selected isn't available on your gfx card/monitor."},
    {"Please restart", "ZarvoTracker needs to be restarted to apply new video mode."},
    {"Note", "Due to limited input this edit mode might not be fully usable on a low-res device."},
};

const kw_int32 numMessages = static_cast<kw_int32>(sizeof(messages) / sizeof(messages[0]));

} // namespace

const char* SystemMessage::getCaption(Messages m)
{
    return m >= 0 && m < numMessages ? messages[m].caption : nullptr;
}

const char* SystemMessage::getText(Messages m)
{
    return m >= 0 && m < numMessages ? messages[m].text : nullptr;
}

kw_int32 SystemMessage::show()
{
    if (getCaption(message) == nullptr)
        return -1;
    KwMessageBox box(&screen, getCaption(message), getText(message));
    return box.runModal();
}
