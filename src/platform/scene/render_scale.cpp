// The 3D view's scale from the frame times (render_scale.h).
#include "platform/scene/render_scale.h"

#include <algorithm>

void RenderScale::set_lowest(float lowest) {
    int last = int(STEPS.size()) - 1;
    while (last > 0 && STEPS[size_t(last)] < lowest) --last;
    if (last == _last) return;
    _last = last;
    if (_step > _last) _set_step(_last);
}

void RenderScale::_set_step(int step) {
    _step = std::clamp(step, 0, _last);
    _paced = 0.0;
    break_run();
}

void RenderScale::add_frame(double seconds) {
    if (!(seconds >= 0.0) || seconds > MAX_FRAME) {
        break_run();
        return;
    }
    _sum += seconds;
    _run[size_t(_count)] = seconds;
    if (++_count < RUN && (_count < MIN_RUN || _sum < RUN_SECONDS)) return;
    const auto mid = _run.begin() + _count / 2;
    std::nth_element(_run.begin(), mid, _run.begin() + _count);
    const double middle = *mid;
    const double run_seconds = _sum;
    break_run();
    const int last = _last;
    if (middle > SLOW) {
        if (_probing) {
            // The step up didn't hold: back down, and a longer wait before the next.
            _probing = false;
            _probe_wait = std::min(_probe_wait * 2.0, MAX_PROBE_WAIT);
            _set_step(_step + 1);
            return;
        }
        if (_step == last) return;
        // 2. The frame's cost follows the pixel count: the first step that keeps pace.
        const double now = double(scale()) * double(scale());
        int to = _step + 1;
        while (to < last && middle * double(STEPS[size_t(to)]) * double(STEPS[size_t(to)]) / now > PACED)
            ++to;
        _set_step(to);
        return;
    }
    if (middle > PACED) return;
    if (_probing) {
        _probing = false;
        _probe_wait = PROBE_WAIT;
    }
    if (_step == 0) return;
    _paced += run_seconds;
    if (_paced < _probe_wait) return;
    _set_step(_step - 1);
    _probing = true;
}
