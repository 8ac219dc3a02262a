// The GUI library's shared object starts here; the element tree, controllers
// and controls live in the files beside this one.
