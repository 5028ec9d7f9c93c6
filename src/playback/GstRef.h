#pragma once

#include <gst/gst.h>

#include <utility>

namespace playback
{

// How a CGstRef comes by the reference it holds.
enum class RefMode {
    Adopt,  // takes over a reference the caller already owns (a "transfer full" result)
    AddRef, // takes a reference of its own (a borrowed pointer); floating references are sunk
};

// Reference operations of each GStreamer/GLib type a CGstRef can hold.
template <typename T> struct GstRefTraits;

template <> struct GstRefTraits<GstElement> {
    static GstElement *Ref(GstElement *p) { return static_cast<GstElement *>(gst_object_ref_sink(p)); }
    static void Unref(GstElement *p) { gst_object_unref(p); }
};
template <> struct GstRefTraits<GstPad> {
    static GstPad *Ref(GstPad *p) { return static_cast<GstPad *>(gst_object_ref_sink(p)); }
    static void Unref(GstPad *p) { gst_object_unref(p); }
};
template <> struct GstRefTraits<GstBus> {
    static GstBus *Ref(GstBus *p) { return static_cast<GstBus *>(gst_object_ref_sink(p)); }
    static void Unref(GstBus *p) { gst_object_unref(p); }
};
template <> struct GstRefTraits<GstCaps> {
    static GstCaps *Ref(GstCaps *p) { return gst_caps_ref(p); }
    static void Unref(GstCaps *p) { gst_caps_unref(p); }
};
template <> struct GstRefTraits<GstSample> {
    static GstSample *Ref(GstSample *p) { return gst_sample_ref(p); }
    static void Unref(GstSample *p) { gst_sample_unref(p); }
};
template <> struct GstRefTraits<GstBuffer> {
    static GstBuffer *Ref(GstBuffer *p) { return gst_buffer_ref(p); }
    static void Unref(GstBuffer *p) { gst_buffer_unref(p); }
};
template <> struct GstRefTraits<GstMessage> {
    static GstMessage *Ref(GstMessage *p) { return gst_message_ref(p); }
    static void Unref(GstMessage *p) { gst_message_unref(p); }
};
template <> struct GstRefTraits<GstEvent> {
    static GstEvent *Ref(GstEvent *p) { return gst_event_ref(p); }
    static void Unref(GstEvent *p) { gst_event_unref(p); }
};
template <> struct GstRefTraits<GstQuery> {
    static GstQuery *Ref(GstQuery *p) { return gst_query_ref(p); }
    static void Unref(GstQuery *p) { gst_query_unref(p); }
};
template <> struct GstRefTraits<GstPluginFeature> {
    static GstPluginFeature *Ref(GstPluginFeature *p)
    {
        return static_cast<GstPluginFeature *>(gst_object_ref(p));
    }
    static void Unref(GstPluginFeature *p) { gst_object_unref(p); }
};
template <> struct GstRefTraits<GstElementFactory> {
    static GstElementFactory *Ref(GstElementFactory *p)
    {
        return static_cast<GstElementFactory *>(gst_object_ref(p));
    }
    static void Unref(GstElementFactory *p) { gst_object_unref(p); }
};

// One counted reference to a GStreamer object; copies take references of
// their own, destruction drops the reference.
template <typename T> class CGstRef
{
public:
    CGstRef() = default;
    CGstRef(T *p, RefMode mode) : m_p(p)
    {
        if (m_p && mode == RefMode::AddRef)
            m_p = GstRefTraits<T>::Ref(m_p);
    }
    CGstRef(const CGstRef &o) : m_p(o.m_p ? GstRefTraits<T>::Ref(o.m_p) : nullptr) {}
    CGstRef(CGstRef &&o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    CGstRef &operator=(CGstRef o) noexcept
    {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~CGstRef() { Reset(); }

    void Reset()
    {
        if (T *p = std::exchange(m_p, nullptr))
            GstRefTraits<T>::Unref(p);
    }
    // Hands the reference to a call that takes ownership ("transfer full").
    [[nodiscard]] T *Release() { return std::exchange(m_p, nullptr); }

    T *get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T *m_p = nullptr;
};

using ElementRef = CGstRef<GstElement>;
using PadRef = CGstRef<GstPad>;
using BusRef = CGstRef<GstBus>;
using CapsRef = CGstRef<GstCaps>;
using SampleRef = CGstRef<GstSample>;
using BufferRef = CGstRef<GstBuffer>;
using MessageRef = CGstRef<GstMessage>;
using EventRef = CGstRef<GstEvent>;
using QueryRef = CGstRef<GstQuery>;

// A GLib allocation (g_malloc family) freed with g_free.
class CGString
{
public:
    explicit CGString(gchar *adopted) : m_p(adopted) {}
    CGString(const CGString &) = delete;
    CGString &operator=(const CGString &) = delete;
    ~CGString() { g_free(m_p); }
    const gchar *get() const { return m_p ? m_p : ""; }

private:
    gchar *m_p;
};

// A GstStructure owned by the caller (a "transfer full" out value).
class CGstStructure
{
public:
    CGstStructure() = default;
    CGstStructure(const CGstStructure &) = delete;
    CGstStructure &operator=(const CGstStructure &) = delete;
    ~CGstStructure()
    {
        if (m_p)
            gst_structure_free(m_p);
    }
    GstStructure **out() { return &m_p; }
    GstStructure *get() const { return m_p; }

private:
    GstStructure *m_p = nullptr;
};

// A list of plugin features with a reference to each (what the element
// factory list functions return).
class CFeatureList
{
public:
    explicit CFeatureList(GList *adopted) : m_p(adopted) {}
    CFeatureList(const CFeatureList &) = delete;
    CFeatureList &operator=(const CFeatureList &) = delete;
    ~CFeatureList() { gst_plugin_feature_list_free(m_p); }
    GList *get() const { return m_p; }
    // Sorts the list in place (highest rank first).
    void SortByRank() { m_p = g_list_sort(m_p, gst_plugin_feature_rank_compare_func); }

private:
    GList *m_p;
};

// A GError owned by the caller.
class CGError
{
public:
    CGError() = default;
    CGError(const CGError &) = delete;
    CGError &operator=(const CGError &) = delete;
    ~CGError()
    {
        if (m_p)
            g_error_free(m_p);
    }
    GError **out() { return &m_p; }
    const char *message() const { return m_p ? m_p->message : ""; }
    const GError *get() const { return m_p; }

private:
    GError *m_p = nullptr;
};

} // namespace playback
