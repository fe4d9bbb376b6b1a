// SPDX-License-Identifier: MIT
// When a resize's whole-screen redraw goes out: a storm of resizes (a window edge dragged, a
// tmux client attaching) is drawn at most once a second and once more when it is over, so that
// a slow link never carries screens that are stale before they arrive.
#pragma once

#include <chrono>
#include <optional>

class ResizePacing {
 public:
  using Clock = std::chrono::steady_clock;
  // A resize is drawn once none has followed it for this long: longer than the gap between the
  // resizes of a dragged window edge, short enough to feel at once.
  static constexpr std::chrono::milliseconds kQuiet{100};
  // While resizes keep coming, a whole screen at most this often: at 9600 bit/s one takes about
  // 1.5 s, so a storm leaves at most two of them on the line.
  static constexpr std::chrono::milliseconds kInterval{1000};

  void Resized(Clock::time_point now);
  // Whether a resize is waiting and may be drawn now.
  bool Due(Clock::time_point now) const;
  // Whether drawing must wait for the resize's time.
  bool Holding(Clock::time_point now) const { return waiting_ && !Due(now); }
  // The redraw went out.
  void Drawn() { waiting_ = false; }
  // How long until a waiting resize is due; none when none waits or it is due already.
  std::optional<std::chrono::milliseconds> TimeToDue(Clock::time_point now) const;

 private:
  bool waiting_ = false;
  Clock::time_point first_{};  // the first resize not yet drawn
  Clock::time_point last_{};   // the latest resize
};
