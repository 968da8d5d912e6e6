// The scene in the header's display and the creatures that stand for the products.
export function seedScene() {}
export function buildStage() {}
export class Walker {}
export class Flyer {}
