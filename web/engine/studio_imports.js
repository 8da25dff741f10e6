// The engine's imports (studio_engine.cpp): each hands its data to the
// handler the page set on the module, Module.studio.
mergeInto(LibraryManager.library, {
  studio_samples: function (raw, shaped, n) {
    Module.studio.samples(HEAP16.subarray(raw >> 1, (raw >> 1) + n), HEAP16.subarray(shaped >> 1, (shaped >> 1) + n));
  },
  studio_register: function (sample, reg, value) {
    Module.studio.register(sample, reg, value);
  },
  studio_channels: function (sample, json) {
    Module.studio.channels(sample, UTF8ToString(json));
  },
});
