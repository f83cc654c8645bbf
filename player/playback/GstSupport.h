#pragma once
// Small pieces the GStreamer engine needs around the library itself: one-time initialisation,
// owning handles for GStreamer objects, and where the General MIDI soundfont lives.
#include <QByteArray>
#include <QString>
#include <gst/gst.h>
#include <memory>

namespace gstsupport {

// Initialises GStreamer once per process; safe to call from anywhere, any number of times.
void ensureInitialised();

struct ObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            gst_object_unref(object);
    }
};
struct MessageUnref
{
    void operator()(GstMessage *message) const
    {
        if (message)
            gst_message_unref(message);
    }
};

// Owning references; a floating element must be ref-sunk before it is put in one.
using ElementPtr = std::unique_ptr<GstElement, ObjectUnref>;
using BusPtr = std::unique_ptr<GstBus, ObjectUnref>;
using MessagePtr = std::unique_ptr<GstMessage, MessageUnref>;

// Takes ownership of a new element, floating or not; null stays null.
ElementPtr adopt(GstElement *element);

// The General MIDI soundfont to hand to fluiddec: the first of the usual Debian names found in the
// system's data folders (fluid-soundfont-gm installs FluidR3_GM.sf2). Empty when there is none, in
// which case fluiddec keeps its own search. Looked up once.
const QByteArray &soundFontPath();

// An error message's text as GStreamer gives it for the user ("Could not determine type of
// stream.", "Internal data stream error."), or a plain one where it gives none.
QString errorText(GstMessage *message);

} // namespace gstsupport
