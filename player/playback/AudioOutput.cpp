#include "player/playback/AudioOutput.h"

#include <QStringList>
#include <cmath>
#include <iterator>

using gstsupport::adopt;
using gstsupport::BusPtr;
using gstsupport::ElementPtr;
using gstsupport::MessagePtr;

namespace audio_output {

namespace {

// rgvolume is given headroom for the whole gain; the limiter keeps what it lifts from clipping.
constexpr double kGainHeadroomDb = 60.0;

// The texts of the warnings and errors an element posted on bus, joined.
QString problemsOn(GstBus *bus)
{
    QStringList texts;
    while (MessagePtr message{gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_WARNING | GST_MESSAGE_ERROR))}) {
        GError *error = nullptr;
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_WARNING)
            gst_message_parse_warning(message.get(), &error, nullptr);
        else
            gst_message_parse_error(message.get(), &error, nullptr);
        if (error && error->message && !texts.contains(QString::fromUtf8(error->message)))
            texts << QString::fromUtf8(error->message);
        if (error)
            g_error_free(error);
    }
    return texts.join(QStringLiteral("; "));
}

// autoaudiosink stands in a fakesink of its own when no output would open.
bool outputsToNothing(GstElement *sink)
{
    return GST_IS_BIN(sink) && containsFactory(sink, "fakesink");
}

ElementPtr ref(GstElement *element)
{
    return ElementPtr(GST_ELEMENT(gst_object_ref(element)));
}

constexpr const char *kPreamp = "preamp";
constexpr const char *kBandStages[] = {"bands"};

// The preamp and the two band stages, as one bin; null when an element is missing.
ElementPtr makeEqualizer()
{
    ElementPtr bin = adopt(gst_bin_new("equalizer"));
    GstElement *elements[] = {
        gst_element_factory_make("volume", kPreamp),
        gst_element_factory_make("equalizer-10bands", kBandStages[0]),
    };
    bool complete = true;
    for (GstElement *element : elements) {
        if (element)
            gst_bin_add(GST_BIN(bin.get()), element);
        else
            complete = false;
    }
    if (!complete || !gst_element_link(elements[0], elements[1]))
        return nullptr;
    // equalizer-10bands makes its lowest and highest bands shelves, which lift their own centre by
    // only half the setting; as peaks, every slider sets the gain at its band's centre.
    for (guint i = 0; i < guint(EqualizerGains::kBands); ++i) {
        GObject *band = gst_child_proxy_get_child_by_index(GST_CHILD_PROXY(elements[1]), i);
        if (!band)
            continue;
        gst_util_set_object_arg(band, "type", "peak");
        g_object_unref(band);
    }
    for (const auto &[element, pad] : {std::pair{elements[0], "sink"}, std::pair{elements[1], "src"}}) {
        GstPad *target = gst_element_get_static_pad(element, pad);
        const bool ghosted = gst_element_add_pad(bin.get(), gst_ghost_pad_new(pad, target));
        gst_object_unref(target);
        if (!ghosted)
            return nullptr;
    }
    return bin;
}

} // namespace

void applyEqualizer(GstElement *equalizer, const EqualizerGains &gains)
{
    const ElementPtr preamp(gst_bin_get_by_name(GST_BIN(equalizer), kPreamp));
    if (preamp)
        g_object_set(preamp.get(), "volume", std::pow(10.0, gains.preampDb / 20.0), nullptr);
    for (const char *name : kBandStages) {
        const ElementPtr stage(gst_bin_get_by_name(GST_BIN(equalizer), name));
        for (int i = 0; stage && i < EqualizerGains::kBands; ++i) {
            GObject *band = gst_child_proxy_get_child_by_index(GST_CHILD_PROXY(stage.get()), guint(i));
            if (!band)
                continue;
            g_object_set(band, "gain", gains.bandsDb[std::size_t(i)], nullptr);
            g_object_unref(band);
        }
    }
}

double dbToGain(int hundredthsDb)
{
    return std::pow(10.0, hundredthsDb / 2000.0);
}

// audiopanorama's simple method scales one channel by 1 - |panorama| and leaves the other, so the
// panorama value for an attenuation in hundredths of a dB follows directly; positive pans right,
// i.e. attenuates the left channel.
float balanceToPanorama(int hundredthsDb)
{
    const double cut = 1.0 - dbToGain(-std::abs(hundredthsDb));
    return float(hundredthsDb >= 0 ? cut : -cut);
}

bool containsFactory(GstElement *bin, const char *factoryName)
{
    bool found = false;
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done && !found) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK: {
            auto *element = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory *factory = gst_element_get_factory(element);
            found = factory && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)),
                                         factoryName) == 0;
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(it);
            break;
        default:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

ElementPtr makeSilentSink()
{
    ElementPtr sink = adopt(gst_element_factory_make("fakesink", "silent-audio-sink"));
    if (sink)
        g_object_set(sink.get(), "sync", TRUE, nullptr);
    return sink;
}

ElementPtr makeDesktopSink(QString *problem)
{
    problem->clear();
    ElementPtr sink = adopt(gst_element_factory_make("autoaudiosink", nullptr));
    if (!sink) {
        *problem = QStringLiteral("GStreamer has no audio output (autoaudiosink is missing)");
        return makeSilentSink();
    }
    // A bus of its own while it looks for a device, so that what each candidate said is kept.
    BusPtr bus(gst_bus_new());
    gst_element_set_bus(sink.get(), bus.get());
    const bool ready = gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    const QString said = problemsOn(bus.get());
    gst_element_set_bus(sink.get(), nullptr);
    if (ready && !outputsToNothing(sink.get()))
        return sink;
    *problem = said.isEmpty() ? QStringLiteral("no sound device or sound server could be opened") : said;
    if (ready)
        return sink; // its own stand-in keeps real time
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return makeSilentSink();
}

Chain makeChain(GstElement *sink)
{
    Chain chain;
    ElementPtr bin = adopt(gst_bin_new("output"));
    const ElementPtr equalizer = makeEqualizer(); // the bin takes a reference of its own
    GstElement *elements[] = {
        gst_element_factory_make("audioconvert", nullptr),
        gst_element_factory_make("rgvolume", "replaygain"),
        equalizer.get(),
        gst_element_factory_make("rglimiter", "limiter"),
        gst_element_factory_make("audiopanorama", "balance"),
        gst_element_factory_make("volume", "level"),
        gst_element_factory_make("audioconvert", nullptr),
        gst_element_factory_make("audioresample", nullptr),
        sink,
    };
    bool complete = true;
    for (GstElement *element : elements) {
        if (element)
            gst_bin_add(GST_BIN(bin.get()), element); // the bin owns it from here on
        else
            complete = false;
    }
    if (!complete)
        return chain;
    for (std::size_t i = 0; i + 1 < std::size(elements); ++i)
        if (!gst_element_link(elements[i], elements[i + 1]))
            return chain;
    gst_util_set_object_arg(G_OBJECT(elements[4]), "method", "simple");
    // The gain is the engine's to choose (see StreamGain): it is always the fallback gain, with the
    // headroom to apply it whole.
    g_object_set(elements[1], "headroom", kGainHeadroomDb, "fallback-gain", 0.0, nullptr);
    g_object_set(elements[3], "enabled", FALSE, nullptr);
    GstPad *input = gst_element_get_static_pad(elements[0], "sink");
    const bool ghosted = gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", input));
    gst_object_unref(input);
    if (!ghosted)
        return chain;
    chain.replayGain = ref(elements[1]);
    chain.equalizer = ref(elements[2]);
    chain.limiter = ref(elements[3]);
    chain.panorama = ref(elements[4]);
    chain.volume = ref(elements[5]);
    chain.bin = std::move(bin);
    return chain;
}

} // namespace audio_output
