/*
 * Finds out whether a running stream records from the default source, using a private PulseAudio
 * main loop that is turned on the calling thread until a deadline. inUse connects, sends three
 * queries together and lets the callbacks gather the replies in one Query. It then matches the
 * default source's name to an index and looks for that index among the streams. Every failure on
 * the way ends in false.
 */
#include "platform/sound/LinuxMicrophone.h"

#include <pulse/pulseaudio.h>

#include <QList>
#include <QString>

#include <chrono>

namespace {

// The delivery check asks on the main thread, so a server that hangs must not hang us.
constexpr auto kAnswerTime = std::chrono::milliseconds(400);

// The callbacks reach this through their data pointer. It lives on the stack of inUse, so they may
// run only while that loop is being turned.
struct Query {
    bool failed = false;
    int pending = 0;  // replies still to come
    QByteArray defaultSource;
    QList<QPair<uint32_t, QByteArray>> sources;  // index, name
    QList<uint32_t> recordingFrom;               // source of every running recording stream
};

// Comes once, and a null info still counts as the reply. The name is copied because PulseAudio's
// memory is valid only during the call.
void serverInfo(pa_context*, const pa_server_info* info, void* data) {
    auto* q = static_cast<Query*>(data);
    if (info && info->default_source_name) q->defaultSource = info->default_source_name;
    --q->pending;
}

// Runs once per source with eol 0, then a last time with eol positive at the end or negative on an
// error. Only that last call lowers pending.
void sourceInfo(pa_context*, const pa_source_info* info, int eol, void* data) {
    auto* q = static_cast<Query*>(data);
    if (eol < 0) q->failed = true;
    if (eol != 0) {
        --q->pending;
        return;
    }
    if (info && info->name) q->sources.append({info->index, QByteArray(info->name)});
}

void sourceOutputInfo(pa_context*, const pa_source_output_info* info, int eol, void* data) {
    auto* q = static_cast<Query*>(data);
    if (eol < 0) q->failed = true;
    if (eol != 0) {
        --q->pending;
        return;
    }
    // A corked stream is paused and does not count as recording.
    if (info && !info->corked) q->recordingFrom.append(info->source);
}

}  // namespace

LinuxMicrophone::LinuxMicrophone(QByteArray server) : server_(std::move(server)) {}

bool LinuxMicrophone::inUse() {
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) return false;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Zinvo");
    Query q;
    bool asked = false;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;

    if (context && pa_context_connect(context, server_.isEmpty() ? nullptr : server_.constData(),
                                      PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        while (std::chrono::steady_clock::now() < deadline) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) {
                q.failed = true;
                break;
            }
            // The state stays ready on later turns, so `asked` keeps the queries from being sent
            // again.
            if (state == PA_CONTEXT_READY && !asked) {
                asked = true;
                q.pending = 3;
                // This gives up only our reference; the context holds its own until the reply is
                // in.
                auto drop = [](pa_operation* op) {
                    if (op) pa_operation_unref(op);
                };
                pa_operation* ops[] = {
                    pa_context_get_server_info(context, serverInfo, &q),
                    pa_context_get_source_info_list(context, sourceInfo, &q),
                    pa_context_get_source_output_info_list(context, sourceOutputInfo, &q)};
                for (pa_operation* op : ops) {
                    if (!op) q.failed = true;
                    drop(op);
                }
                if (q.failed) break;
            }
            if (asked && q.pending <= 0) break;
            // Clamped at zero because a negative timeout would make the poll wait without limit.
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                deadline - std::chrono::steady_clock::now());
            if (pa_mainloop_prepare(loop, int(std::max<long long>(0, left.count()))) < 0 ||
                pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) {
                q.failed = true;
                break;
            }
        }
    } else {
        q.failed = true;
    }

    // pending is also zero before anything was asked, hence the test of `asked`.
    const bool answered = asked && q.pending <= 0 && !q.failed;
    if (context) {
        // The context works through the loop's API, so it has to go before the loop.
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    if (!answered || q.defaultSource.isEmpty()) return false;

    // Streams name their source by index, the server its default by name. If the default has index
    // 3, a stream on 3 gives true and one on 5 does not.
    for (const auto& [index, name] : q.sources) {
        if (name == q.defaultSource) return q.recordingFrom.contains(index);
    }
    return false;
}
