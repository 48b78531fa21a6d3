// Placeholder: the registry edit tool.
int wmain() { return 0; }
