/*
 * Filters a pipeline's bus messages on the posting thread and calls the listener under one mutex,
 * the same one that guards clearing it.
 */
#include "player/playback/BusLink.h"

void BusLink::attach(GstBus *bus, const std::shared_ptr<BusLink> &self)
{
    // The bus holds its own heap copy of the shared pointer, so the link outlives its other owners
    // until the handler is removed.
    gst_bus_set_sync_handler(bus, &BusLink::onMessage, new std::shared_ptr<BusLink>(self),
                             [](gpointer data) { delete static_cast<std::shared_ptr<BusLink> *>(data); });
}

void BusLink::cut()
{
    // The mutex is not recursive: calling this from inside a listener callback would deadlock.
    const std::lock_guard lock(mutex_);
    listener_ = nullptr;
}

void BusLink::tellFollow(bool started, const NextSong::Choice &choice)
{
    const std::lock_guard lock(mutex_);
    if (listener_)
        listener_->followReached(started, choice);
}

GstBusSyncReply BusLink::onMessage(GstBus *, GstMessage *message, gpointer data)
{
    BusLink &link = **static_cast<std::shared_ptr<BusLink> *>(data);
    // Noted before the listener check, so threads are still recorded after cut().
    link.threads_->note(message);
    const std::lock_guard lock(link.mutex_);
    if (link.listener_) {
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR || type == GST_MESSAGE_DURATION_CHANGED
            || (link.streamNews_ && (type == GST_MESSAGE_TAG || type == GST_MESSAGE_BUFFERING)))
            link.listener_->busMessage(message);
        link.listener_->busActive();
    }
    return GST_BUS_PASS;
}
