// Stand-in source for a library folder that has no sources yet.
