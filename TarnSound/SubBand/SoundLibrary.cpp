// The sound library's shared object starts here; its start-up and services
// live in the files beside this one.
