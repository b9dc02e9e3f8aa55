#pragma once

#include <QList>

#include <functional>

// The registry of global shortcuts; Control+Option unless told otherwise.
class HotKeys {
  public:
    static constexpr quint32 kControlOption = 0x1800;  // Carbon modifier bits

    static HotKeys& shared();

    // Registers a virtual key code with modifier bits (`register` is a C++
    // keyword); the callback runs on the main thread whenever it is pressed.
    void registerKey(quint32 keyCode, quint32 modifiers, std::function<void()> callback);
    void registerKey(quint32 keyCode, std::function<void()> callback) {
        registerKey(keyCode, kControlOption, std::move(callback));
    }

    // Runs the callbacks registered for a pressed combination; true when any ran.
    bool trigger(quint32 keyCode, quint32 modifiers);

    struct Binding {
        quint32 keyCode;
        quint32 modifiers;
        std::function<void()> callback;
    };
    const QList<Binding>& bindings() const { return bindings_; }

  private:
    QList<Binding> bindings_;
};
