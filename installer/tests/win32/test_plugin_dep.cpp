// Win32 only (nothing but the export).
// install_test_plugin_dep.dll: the library that the test plug-in imports.
// It travels beside the plug-in in the temporary pack, as a product's
// plug-in's own libraries do; the plug-in loads only when it is found there.
extern "C" __declspec(dllexport) const char* testPluginDependency() { return "called"; }
